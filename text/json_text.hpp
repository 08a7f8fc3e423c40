// JSON documents as the programs print them.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace quarlow::text {

// An object's keys stay in the order they were added, which is the order the manual pages list.
using JsonDocument = nlohmann::ordered_json;

// The document's text: two spaces an indent, a line feed at the end. Strings are UTF-8, every
// control character escaped (\n, \u0001, \u007f, \u0085). Bytes that are no UTF-8 become a
// U+FFFD for each bad sequence; strings put in as valid_utf8 (text/utf8.hpp) gives them have one
// for each byte, as the manual pages say.
std::string json_text(const JsonDocument& document);

} // namespace quarlow::text
