/*
 * Reads JSON by recursive descent into a tree of Json values. parse_json starts a Parser at the
 * first byte, and the parsing methods share one cursor, which they move past what they accept. A
 * value's first character decides how it is read, and objects and arrays call back into the same
 * method for their contents. A failure passes up as false with neither the cursor nor the output
 * put back, so the result is of use only after true.
 */
#include "support/json.hpp"

#include <cstdlib>

namespace quarlow_test {

namespace {

// The text is a view, so its bytes must outlive the parser. The cursor may reach the text's size
// but does not pass it, which substr relies on.
struct Parser {
    std::string_view text;
    std::size_t at = 0;

    void blanks() {
        while (at < text.size() &&
               (text[at] == ' ' || text[at] == '\n' || text[at] == '\r' || text[at] == '\t')) {
            ++at;
        }
    }

    // Moves the cursor only on a match. It compares a prefix, so "truex" passes as true here and
    // fails later, when the caller meets the x.
    bool word(std::string_view expected) {
        if (text.substr(at, expected.size()) != expected) {
            return false;
        }
        at += expected.size();
        return true;
    }

    // Four hex digits reach at most FFFF, so three bytes are enough. E9 becomes C3 A9: C0 | 3,
    // then 80 | 29.
    static void append_utf8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    bool string(std::string& out) {
        if (!word("\"")) {
            return false;
        }
        // The loop also ends where the text does; the check for the closing quote after it then
        // rejects the unclosed string.
        while (at < text.size() && text[at] != '"') {
            const char c = text[at++];
            // Where char is signed, a UTF-8 byte from 0x80 up is negative and would pass for a
            // control character without the cast.
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at >= text.size()) {
                return false;
            }
            const char e = text[at++];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'u': {
                if (at + 4 > text.size()) {
                    return false;
                }
                const std::string digits(text.substr(at, 4));
                char* end = nullptr;
                const unsigned long code = std::strtoul(digits.c_str(), &end, 16);
                // strtoul stops at the first character that is no hex digit, so "00g1" ends after
                // two and is refused.
                if (end != digits.c_str() + 4) {
                    return false;
                }
                append_utf8(out, static_cast<unsigned>(code));
                at += 4;
                break;
            }
            default:
                return false;
            }
        }
        return word("\"");
    }

    // Skips the blanks before the value but leaves those after it to the caller.
    bool value(Json& out) {
        blanks();
        if (at >= text.size()) {
            return false;
        }
        const char c = text[at];
        if (c == '{') {
            ++at;
            out.kind = Json::Kind::object;
            blanks();
            // The empty object is settled here because the loop demands a key after the brace and
            // after each comma, so {"a":1,} fails.
            if (word("}")) {
                return true;
            }
            do {
                blanks();
                std::string key;
                if (!string(key)) {
                    return false;
                }
                blanks();
                if (!word(":") || !value(out.object[key])) {
                    return false;
                }
                blanks();
            } while (word(","));
            return word("}");
        }
        if (c == '[') {
            ++at;
            out.kind = Json::Kind::array;
            blanks();
            if (word("]")) {
                return true;
            }
            do {
                // The element is filled in place. The nested call adds to the element's own array
                // and not to this one, so the reference to it stays good.
                out.array.emplace_back();
                if (!value(out.array.back())) {
                    return false;
                }
                blanks();
            } while (word(","));
            return word("]");
        }
        if (c == '"') {
            out.kind = Json::Kind::string;
            return string(out.string);
        }
        if (word("true") || word("false")) {
            out.kind = Json::Kind::boolean;
            // Both words end in e; the letter before it is u in true and s in false.
            out.boolean = text[at - 1] == 'e' && text[at - 2] == 'u';
            return true;
        }
        if (word("null")) {
            out.kind = Json::Kind::null;
            return true;
        }
        // strtod needs a terminated string, which a view does not promise, so a short piece is
        // copied. A number is read from at most 32 characters; the rest of a longer one is left
        // over and makes the parse fail.
        const std::string rest(text.substr(at, 32));
        char* end = nullptr;
        out.number = std::strtod(rest.c_str(), &end);
        if (end == rest.c_str()) {
            return false;
        }
        out.kind = Json::Kind::number;
        at += static_cast<std::size_t>(end - rest.c_str());
        return true;
    }
};

} // namespace

// Adds no member on a miss, unlike the map's own operator. The shared null value has an empty
// object, so a chain such as json["a"]["b"] is valid even without "a".
const Json& Json::operator[](const std::string& key) const {
    static const Json none;
    const auto found = object.find(key);
    return found == object.end() ? none : found->second;
}

// Clears the old value first, since the parser adds to what it is given.
bool parse_json(std::string_view text, Json& value) {
    value = Json{};
    Parser parser{text};
    if (!parser.value(value)) {
        return false;
    }
    parser.blanks();
    return parser.at == text.size();
}

} // namespace quarlow_test
