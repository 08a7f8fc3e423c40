// The tool's run sequence: one invocation, one image. Prints to standard output only and
// returns the process exit status.
#pragma once

namespace quarlow {

int run(int argc, char** argv);

} // namespace quarlow
