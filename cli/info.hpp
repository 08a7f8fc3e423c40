// quarlow-info's run sequence: reads an image's boot area and size, prints what they hold and
// returns the process exit status. Prints to standard output only and writes no file.
#pragma once

namespace quarlow {

int run_info(int argc, char** argv);

} // namespace quarlow
