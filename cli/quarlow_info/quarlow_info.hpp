// quarlow-info's run sequence: reads an image's boot area and size, prints what they hold and
// returns the process exit status. The report goes to standard output, the reason for a failure
// to standard error; it writes no file.
#pragma once

namespace quarlow::cli {

int run_quarlow_info(int argc, char** argv);

} // namespace quarlow::cli
