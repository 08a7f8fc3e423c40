/*
 * Picks a table's kind by its path's ending and builds the table's whole text in memory: a comment
 * line, then a line for each entry in the order given. Names and the comment's words go in
 * unescaped, so they must already suit the target syntax.
 */
#include "text/table_text.hpp"

#include "text/format.hpp"
#include "text/letter_case.hpp"

namespace quarlow::text {

namespace {

struct Ending {
    std::string_view text;
    TableKind kind;
};

// Kept in lower case, since ends_in_any_case folds the path alone: "OUT.INC" matches ".inc".
constexpr Ending endings[] = {
    {".inc", TableKind::assembler}, {".s", TableKind::assembler}, {".asm", TableKind::assembler},
    {".h", TableKind::c_header},    {".json", TableKind::json},
};

} // namespace

std::optional<TableKind> table_kind(std::string_view path) {
    for (const Ending& ending : endings) {
        if (ends_in_any_case(path, ending.text)) {
            return ending.kind;
        }
    }
    return std::nullopt;
}

std::string assembler_table(std::string_view about, std::span<const TableEntry> entries) {
    std::string text = "; ";
    text.append(about).append("\n");
    for (const TableEntry& entry : entries) {
        // A value of 8192 is written as $2000, and 0 as $0, without padding.
        text.append(entry.name)
            .append(" = ")
            .append(format("$%llX", static_cast<unsigned long long>(entry.value)))
            .append("\n");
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
            .append(format("%llu", static_cast<unsigned long long>(entry.value)))
            .append("\n");
    }
    return text;
}

std::string include_table(TableKind kind, std::string_view about,
                          std::span<const TableEntry> entries) {
    // Every kind but assembler comes out as a C header, json too.
    return kind == TableKind::assembler ? assembler_table(about, entries)
                                        : c_header_table(about, entries);
}

} // namespace quarlow::text
