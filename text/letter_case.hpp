// Names compared as a folder that ignores case compares them, and as the programs judge a name's
// ending: the letters A to Z as a to z, every other byte as it is.
#pragma once

#include <string>
#include <string_view>

namespace quarlow::text {

std::string lower_case(std::string_view text);

// Whether text ends in ending, which is in lower case, whatever the case of text's letters.
bool ends_in_any_case(std::string_view text, std::string_view ending);

} // namespace quarlow::text
