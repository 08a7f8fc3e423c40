// quarlow-disc's run sequence: a whole disc from a data image and audio, as a CUE sheet and the
// track files beside it (and a TOC for cdrdao where asked), put in place only once all are
// written, the sheet last. Returns the process exit status.
#pragma once

namespace quarlow::cli {

int run_quarlow_disc(int argc, char** argv);

} // namespace quarlow::cli
