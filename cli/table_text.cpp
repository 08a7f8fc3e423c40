/*
 * Turns named numbers into assembler or C text, and tells a table's kind from the ending of its
 * path. The check over a call's paths uses the same lookup, so both accept the same endings.
 */
#include "cli/table_text.hpp"

#include "disc/letter_case.hpp"

#include <cstdio>

namespace quarlow {

namespace {

struct Ending {
    std::string_view text;
    TableKind kind;
};

constexpr Ending endings[] = {
    {".inc", TableKind::assembler}, {".s", TableKind::assembler}, {".asm", TableKind::assembler},
    {".h", TableKind::c_header},    {".json", TableKind::json},
};

// The pattern must take exactly one unsigned long long; 64 bits need at most 20 decimal digits, so
// the buffer has room.
std::string number(const char* pattern, std::uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, pattern, static_cast<unsigned long long>(value));
    return text;
}

} // namespace

std::optional<TableKind> table_kind(std::string_view path) {
    for (const Ending& ending : endings) {
        if (disc::ends_in_any_case(path, ending.text)) {
            return ending.kind;
        }
    }
    return std::nullopt;
}

// The text in about must stay on one line, since only its start gets the semicolon. A value of
// 8192 is written as $2000.
std::string assembler_table(std::string_view about, std::span<const TableEntry> entries) {
    std::string text = "; ";
    text.append(about).append("\n");
    for (const TableEntry& entry : entries) {
        text.append(entry.name).append(" = ").append(number("$%llX", entry.value)).append("\n");
    }
    return text;
}

std::string c_header_table(std::string_view about, std::span<const TableEntry> entries) {
    std::string text = "/* ";
    text.append(about).append(" */\n");
    for (const TableEntry& entry : entries) {
        text.append("#define ")
            .append(entry.name)
            .append(" ")
            .append(number("%llu", entry.value))
            .append("\n");
    }
    return text;
}

// Every kind but assembler takes the C form, json included.
std::string include_table(TableKind kind, std::string_view about,
                          std::span<const TableEntry> entries) {
    return kind == TableKind::assembler ? assembler_table(about, entries)
                                        : c_header_table(about, entries);
}

// Stops at the first path without a known ending and names it in the failure; an empty list
// passes.
Result check_table_kinds(std::span<const char* const> paths) {
    for (const char* path : paths) {
        if (!table_kind(path)) {
            return failed(Failure::cannot_create, path, own_reason(std::string(table_kinds)));
        }
    }
    return {};
}

} // namespace quarlow
