/*
 * Makes symbols from file paths, tests symbols for form and for clashes, and pairs them with a
 * layout's numbers. The functions share no state. track_entries takes its symbols unchecked, so
 * whoever needs distinct names has to run the tests before it.
 */
#include "image/track_table.hpp"

#include <map>

namespace quarlow::image {

bool is_symbol(std::string_view name) {
    const auto letter = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (name.empty() || !letter(name.front())) {
        return false;
    }
    for (const char c : name) {
        if (!letter(c) && !digit(c)) {
            return false;
        }
    }
    return true;
}

std::string table_symbol(std::string_view path) {
    // With no separator, npos + 1 wraps to 0 and the whole path is the name.
    std::string_view name = path.substr(path.find_last_of("/\\") + 1);
    if (const std::size_t dot = name.rfind('.'); dot != name.npos && dot > 0) {
        name = name.substr(0, dot);
    }
    // So "2nd-mix.v1.bin" gives _2ND_MIX_V1 and ".bin" gives _BIN. A path that ends in a separator
    // gives an empty symbol, which is_symbol turns down.
    std::string symbol;
    if (!name.empty() && name.front() >= '0' && name.front() <= '9') {
        symbol += '_';
    }
    for (const char c : name) {
        const bool upper = c >= 'A' && c <= 'Z';
        const bool lower = c >= 'a' && c <= 'z';
        const bool digit = c >= '0' && c <= '9';
        symbol += upper || digit ? c : lower ? static_cast<char>(c - 'a' + 'A') : '_';
    }
    return symbol;
}

std::string name_taken_by(std::string_view symbol) {
    // The length is tested first, as it is what keeps symbol[6] and symbol[7] in bounds.
    const bool disc_track = symbol.size() == 8 && symbol.starts_with("TRACK_") &&
                            symbol[6] >= '0' && symbol[6] <= '9' && symbol[7] >= '0' &&
                            symbol[7] <= '9';
    return symbol == "TRACK" || disc_track ? std::string(symbol) + "_SECTORS" : std::string();
}

std::optional<SymbolClash> first_symbol_clash(std::span<const std::string> symbols) {
    // The keys view the caller's strings, which outlive the map. try_emplace leaves an earlier
    // place as it is, so A, B, A gives earlier 0 and later 2.
    std::map<std::string_view, std::size_t> first_of;
    for (std::size_t later = 0; later < symbols.size(); ++later) {
        const auto [found, added] = first_of.try_emplace(symbols[later], later);
        if (!added) {
            return SymbolClash{found->second, later};
        }
    }
    return std::nullopt;
}

std::vector<text::TableEntry> track_entries(std::span<const std::string> symbols,
                                            const TrackLayout& layout) {
    std::vector<text::TableEntry> entries;
    for (std::size_t i = 0; i < symbols.size() && i < layout.files.size(); ++i) {
        const PlacedFile& file = layout.files[i];
        entries.push_back({symbols[i] + "_SECTOR", file.sector});
        entries.push_back({symbols[i] + "_SECTORS", file.sectors});
        entries.push_back({symbols[i] + "_BYTES", file.bytes});
        if (i > 0) {
            entries.push_back({symbols[i] + "_INDEX", i - 1});
        }
    }
    entries.push_back({std::string(track_total_name), layout.sectors});
    return entries;
}

} // namespace quarlow::image
