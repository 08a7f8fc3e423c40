/*
 * Turns JSON text into Json values and back into text for failure messages. Parsing lets the
 * library read the text, then copies its tree recursively into Json; printing copies the other way
 * and lets the library format it. Both use the library's ordered type, since Json compares objects
 * by the order of their members.
 */
#include "support/json.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quarlow_test {

namespace {

using Library = nlohmann::ordered_json;

// A value of no kind tested here, such as the discarded one a failed parse gives, comes out as
// null.
Json from_library(const Library& value) {
    Json out;
    if (value.is_boolean()) {
        out.kind = Json::Kind::boolean;
        out.boolean = value.get<bool>();
    } else if (value.is_number()) {
        out.kind = Json::Kind::number;
        out.number = value.get<double>();
    } else if (value.is_string()) {
        out.kind = Json::Kind::string;
        out.string = value.get<std::string>();
    } else if (value.is_array()) {
        out.kind = Json::Kind::array;
        for (const auto& item : value) {
            out.array.push_back(from_library(item));
        }
    } else if (value.is_object()) {
        out.kind = Json::Kind::object;
        for (const auto& [key, member] : value.items()) {
            out.object.emplace_back(key, from_library(member));
        }
    }
    return out;
}

Library to_library(const Json& value) {
    switch (value.kind) {
    case Json::Kind::null:
        break;
    case Json::Kind::boolean:
        return value.boolean;
    case Json::Kind::number:
        // Whole numbers below 2^53 are exact in both types, so 3.0 prints as 3 and 2.5 stays a
        // double. Infinity fails the bound and NaN the equality, so neither reaches the cast.
        if (value.number == std::trunc(value.number) && std::abs(value.number) < 0x1p53) {
            return static_cast<std::int64_t>(value.number); // as the programs write it
        }
        return value.number;
    case Json::Kind::string:
        return value.string;
    case Json::Kind::array: {
        auto out = Library::array();
        for (const auto& item : value.array) {
            out.push_back(to_library(item));
        }
        return out;
    }
    case Json::Kind::object: {
        auto out = Library::object();
        for (const auto& [key, member] : value.object) {
            out[key] = to_library(member);
        }
        return out;
    }
    }
    return nullptr;
}

} // namespace

const Json& Json::operator[](const std::string& key) const {
    // Static, so that the reference returned on a miss outlives the call.
    static const Json none;
    const auto found = std::ranges::find(object, key, &std::pair<std::string, Json>::first);
    if (found == object.end()) {
        ADD_FAILURE() << "no member \"" << key << "\" in " << testing::PrintToString(*this);
        return none;
    }
    return found->second;
}

void PrintTo(const Json& value, std::ostream* out) {
    *out << to_library(value).dump();
}

bool parse_json(std::string_view text, Json& value) {
    const auto parsed = Library::parse(text, nullptr, false);
    // Done on failure too, so value becomes null and keeps no old contents.
    value = from_library(parsed);
    return !parsed.is_discarded();
}

} // namespace quarlow_test
