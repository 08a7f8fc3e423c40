// The include files a table is written as, the kind chosen by the file's ending: lines of
// `NAME = $hex` for ca65 and PCEAS (.inc, .s, .asm), a C header of #defines (.h), or a JSON
// listing (.json), whose keys each program gives. The same entries give the same bytes on every
// system: a line feed ends each line.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quarlow::text {

// One named number of a table.
struct TableEntry {
    std::string name;
    std::uint64_t value = 0;

    bool operator==(const TableEntry&) const = default;
};

enum class TableKind { assembler, c_header, json };

// The kind of table a path's ending asks for, in either case; none for another ending.
std::optional<TableKind> table_kind(std::string_view path);

// The kinds there are, by their endings, in words: what a path with another ending is told.
inline constexpr std::string_view table_kinds =
    "no kind of table ends so: .inc, .s or .asm for an assembler, .h for C, .json for a listing";

// The entries as assembler lines, `NAME = $hex`, or a C header, `#define NAME decimal`, after a
// comment line that says what they are.
std::string assembler_table(std::string_view about, std::span<const TableEntry> entries);
std::string c_header_table(std::string_view about, std::span<const TableEntry> entries);

// The entries as a table of kind, an assembler's or a C header (each program writes its JSON).
std::string include_table(TableKind kind, std::string_view about,
                          std::span<const TableEntry> entries);

} // namespace quarlow::text
