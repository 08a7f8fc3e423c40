// quarlow's run sequence: one invocation, one image. Its lines go to standard output (to
// standard error where the image itself goes to standard output), reasons and warnings to
// standard error; returns the process exit status.
#pragma once

namespace quarlow::cli {

int run_quarlow(int argc, char** argv);

} // namespace quarlow::cli
