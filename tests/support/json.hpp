// A small JSON reader for the tests: what quarlow-info prints is read as data, not as text.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quarlow_test {

struct Json {
    enum class Kind { null, boolean, number, string, array, object } kind = Kind::null;
    bool boolean = false;
    double number = 0;
    std::string string; // UTF-8
    std::vector<Json> array;
    std::map<std::string, Json> object;

    // The member of an object; a null value where there is none.
    const Json& operator[](const std::string& key) const;
};

// The value the whole text holds; false where it is no JSON, or more than one value.
bool parse_json(std::string_view text, Json& value);

} // namespace quarlow_test
