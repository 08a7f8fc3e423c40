// What the programs print as JSON, read back as data (through nlohmann-json) for the tests to
// compare.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarlow_test {

struct Json {
    enum class Kind { null, boolean, number, string, array, object } kind = Kind::null;
    bool boolean = false;
    double number = 0;
    std::string string; // UTF-8
    std::vector<Json> array;
    std::vector<std::pair<std::string, Json>> object; // the members in the order of the text

    // The member of an object. Where there is none, or this is no object, the test fails and the
    // value is null, so that a key missing from two reports does not compare equal.
    const Json& operator[](const std::string& key) const;

    // The same value: kind, contents and the order of an object's members.
    bool operator==(const Json&) const = default;
};

// The value as JSON text, in the tests' failure messages.
void PrintTo(const Json& value, std::ostream* out);

// The value the whole text holds; false where it is no JSON, or more than one value.
bool parse_json(std::string_view text, Json& value);

} // namespace quarlow_test
