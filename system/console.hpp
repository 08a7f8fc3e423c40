// The programs' text: written whole and at once, so that it stands before the work it tells
// of. A reader that went away loses the text, never the run.
#pragma once

#include <string_view>

namespace quarlow {

enum class Stream { output, errors };

void say(Stream stream, std::string_view text);

} // namespace quarlow
