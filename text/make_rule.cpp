#include "text/make_rule.hpp"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

namespace quarlow::text {

namespace {

// What each reader makes of a character that no escape of a rule carries to both (GNU make 4,
// ninja 1.11: ninja's depfile reader takes a name to be letters, digits and + , / _ : . ~ ( ) { }
// % = @ [ ] ! - and the bytes past ASCII, besides the escapes, and ends one at any other).
std::string_view character_refusal(char c) {
    switch (c) {
    case '"':
    case '&':
    case '\'':
    case '<':
    case '>':
    case '^':
    case '`':
        return "ninja ends a name in a depfile there";
    case '*':
    case '?':
    case '[':
        return "make reads it in a rule as a wildcard";
    case ';':
        return "make reads it in a rule as the start of the recipe";
    case '|':
        return "make reads it in a rule as the start of the order-only prerequisites";
    case '=':
        return "make reads it in a rule as a variable's assignment";
    default:
        return {};
    }
}

// The targets GNU make reads as its own (make's manual, "Special Built-in Target Names"): a rule
// of one changes how the whole makefile runs (.IGNORE ignores every recipe's failure).
constexpr std::string_view special_targets[] = {".PHONY",
                                                ".SUFFIXES",
                                                ".DEFAULT",
                                                ".PRECIOUS",
                                                ".INTERMEDIATE",
                                                ".NOTINTERMEDIATE",
                                                ".SECONDARY",
                                                ".SECONDEXPANSION",
                                                ".DELETE_ON_ERROR",
                                                ".IGNORE",
                                                ".LOW_RESOLUTION_TIME",
                                                ".SILENT",
                                                ".EXPORT_ALL_VARIABLES",
                                                ".NOTPARALLEL",
                                                ".ONESHELL",
                                                ".POSIX",
                                                ".WAIT"};

// GNU make's default suffixes (make -p, .SUFFIXES): a target of one of them, or of two, is a
// suffix rule, which an empty rule would make a rule that makes nothing.
constexpr std::string_view default_suffixes[] = {
    ".out",  ".a",      ".ln",  ".o",   ".c",   ".cc",   ".C",   ".cpp", ".p",
    ".f",    ".F",      ".m",   ".r",   ".y",   ".l",    ".ym",  ".yl",  ".s",
    ".S",    ".mod",    ".sym", ".def", ".h",   ".info", ".dvi", ".tex", ".texinfo",
    ".texi", ".txinfo", ".w",   ".ch",  ".web", ".sh",   ".elc", ".el"};

bool is_suffix(std::string_view name) {
    return std::ranges::find(default_suffixes, name) != std::end(default_suffixes);
}

// A name make reads as a suffix rule's target: one default suffix, or two one after the other.
bool names_suffix_rule(std::string_view name) {
    if (is_suffix(name)) {
        return true;
    }
    for (std::size_t at = 1; at < name.size(); ++at) {
        if (name[at] == '.' && is_suffix(name.substr(0, at)) && is_suffix(name.substr(at))) {
            return true;
        }
    }
    return false;
}

// A name make takes for a member of an archive, ARCHIVE(MEMBER), as GNU make's ar_name does.
bool names_archive_member(std::string_view name) {
    const std::size_t open = name.find('(');
    return open != std::string_view::npos && open > 0 && name.back() == ')' &&
           name.size() - 1 > open + 1;
}

std::string escaped(std::string_view name) {
    std::string out;
    std::size_t backslashes = 0; // right before the character at hand
    for (const char c : name) {
        switch (c) {
        case ' ':
            // Each backslash before a space doubled, then the space's own.
            out.append(backslashes, '\\');
            out += "\\ ";
            break;
        case '#':
            out += "\\#";
            break;
        case ':':
            out += "\\:";
            break;
        case '$':
            out += "$$";
            break;
        default:
            out += c;
            break;
        }
        backslashes = c == '\\' ? backslashes + 1 : 0;
    }
    return out;
}

} // namespace

std::string make_name_refusal(std::string_view name) {
    const auto refused = [&](std::string_view what, std::string_view why) {
        return std::string(what).append(", and ").append(why);
    };
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return "it holds a control character, which no rule of make's holds";
        }
        if (const std::string_view why = character_refusal(c); !why.empty()) {
            return refused("it holds " + std::string(1, c), why);
        }
        if (c == '\\' && i + 1 < name.size() && (name[i + 1] == '#' || name[i + 1] == ':')) {
            return refused(std::string("it holds a backslash before ") + name[i + 1],
                           "make and ninja read the two otherwise");
        }
    }
    if (name.empty()) {
        return "it is empty";
    }
    if (name.front() == '~') {
        return refused("it begins with ~", "make reads it as a home folder's name");
    }
    if (name.back() == '\\' || name.back() == ':') {
        return refused(std::string("it ends in ") + name.back(),
                       "make and ninja read it otherwise");
    }
    if (names_archive_member(name)) {
        return refused("it ends in (...)", "make reads it as a member of an archive");
    }
    // make takes a target as it stands after a leading "./" (and the slashes after it), each
    // time: "./.IGNORE" and ".//./.IGNORE" are .IGNORE.
    std::string_view as_make_reads = name;
    while (as_make_reads.starts_with("./")) {
        as_make_reads.remove_prefix(2);
        while (as_make_reads.starts_with('/')) {
            as_make_reads.remove_prefix(1);
        }
    }
    if (std::ranges::find(special_targets, as_make_reads) != std::end(special_targets)) {
        return refused("it is " + std::string(as_make_reads),
                       "make reads a rule of it as its own special target");
    }
    if (names_suffix_rule(as_make_reads)) {
        return refused("it is made of make's suffixes", "make reads a rule of it as a suffix rule");
    }
    // A prerequisite is a target too, of its empty rule; make takes "\\%" there as the name's
    // "%", and ninja as a backslash and "%".
    if (name.find('%') != std::string_view::npos) {
        return refused("it holds %", "make reads a target with it as a pattern");
    }
    return {};
}

std::string make_rule_text(std::span<const std::string> targets,
                           std::span<const std::string> prerequisites) {
    std::vector<std::string> once;
    for (const std::string& name : prerequisites) {
        if (std::ranges::find(once, name) == once.end()) {
            once.push_back(name);
        }
    }
    std::string text;
    for (const std::string& name : targets) {
        text.append(text.empty() ? "" : " ").append(escaped(name));
    }
    text += ':';
    for (const std::string& name : once) {
        text.append(" \\\n ").append(escaped(name));
    }
    text += '\n';
    for (const std::string& name : once) {
        text.append("\n").append(escaped(name)).append(":\n");
    }
    return text;
}

} // namespace quarlow::text
