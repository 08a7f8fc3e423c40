#include "image/table_area.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#define QUARLOW_TABLE_MARK_X86 1
#include <immintrin.h>
#endif

namespace quarlow::image {

namespace {

#if defined(QUARLOW_TABLE_MARK_X86)

// Where the mark's first two bytes stand, 32 places at a time, from at up to where fewer than 33
// bytes are left: there, or that place.
__attribute__((target("avx2"))) std::size_t mark_start_avx2(const std::uint8_t* bytes,
                                                            std::size_t size, std::size_t at) {
    const __m256i first = _mm256_set1_epi8(static_cast<char>(table_area_mark[0]));
    const __m256i second = _mm256_set1_epi8(static_cast<char>(table_area_mark[1]));
    for (; at + 33 <= size; at += 32) {
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at + 1));
        const int found = _mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(here, first), _mm256_cmpeq_epi8(next, second)));
        if (found != 0) {
            return at + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(found)));
        }
    }
    return at;
}

bool has_avx2() {
    static const bool found = __builtin_cpu_supports("avx2");
    return found;
}

#endif

// The first place from at on where the mark's first two bytes stand, or the piece's last byte
// where it is the mark's first (a mark that the next piece goes on with); the piece's end where
// there is none. Many places at a time where the processor has the means, chosen at run time:
// 32 with AVX2, else 16 with SSE2, which every x86-64 has. In a ROM's bytes, where the mark's
// first byte comes every 256 bytes or so, its first two come every 65,536.
std::size_t next_mark_start(std::span<const std::uint8_t> piece, std::size_t at) {
    const std::uint8_t* bytes = piece.data();
    const std::size_t size = piece.size();
#if defined(QUARLOW_TABLE_MARK_X86)
    if (has_avx2()) {
        at = mark_start_avx2(bytes, size, at);
        if (at + 33 <= size) {
            return at;
        }
    }
    const __m128i first = _mm_set1_epi8(static_cast<char>(table_area_mark[0]));
    const __m128i second = _mm_set1_epi8(static_cast<char>(table_area_mark[1]));
    for (; at + 17 <= size; at += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + 1));
        const int found = _mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(here, first), _mm_cmpeq_epi8(next, second)));
        if (found != 0) {
            return at + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(found)));
        }
    }
#endif
    while (at < size) {
        const void* found = std::memchr(bytes + at, table_area_mark[0], size - at);
        if (found == nullptr) {
            return size;
        }
        at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - bytes);
        if (at + 1 == size || bytes[at + 1] == table_area_mark[1]) {
            return at;
        }
        ++at;
    }
    return size;
}

} // namespace

void TableMarkFinder::add(std::span<const std::uint8_t> piece) {
    for (std::size_t i = 0; i < piece.size(); ++i) {
        // Outside a mark, the next can begin only where its first two bytes stand, which are
        // looked for many bytes at a time.
        if (matched_ == 0) {
            const std::size_t at = next_mark_start(piece, i);
            offset_ += at - i;
            i = at;
            if (i == piece.size()) {
                break;
            }
        }
        const std::uint8_t byte = piece[i];
        // The mark's first byte appears in it only once, so a mismatch starts it again at this
        // byte.
        if (byte == table_area_mark[matched_]) {
            ++matched_;
        } else {
            matched_ = byte == table_area_mark[0] ? 1 : 0;
        }
        ++offset_;
        if (matched_ == table_area_mark.size()) {
            marks_.push_back(offset_ - table_area_mark.size());
            matched_ = 0;
        }
    }
}

AreaFault check_table_area(std::span<const std::uint8_t> area, std::size_t count) {
    if (area.size() < table_area_head) {
        return AreaFault::cut_short;
    }
    const std::size_t room = area[table_area_mark.size()];
    if (area.size() < table_area_size(room)) {
        return AreaFault::cut_short;
    }
    if (room < count) {
        return AreaFault::too_small;
    }
    const auto rest = area.subspan(table_area_head, table_area_size(room) - table_area_head);
    if (!std::ranges::all_of(rest, [](std::uint8_t b) { return b == 0; })) {
        return AreaFault::not_zero;
    }
    return AreaFault::none;
}

std::optional<std::size_t> first_file_past_table(std::span<const PlacedFile> added) {
    for (std::size_t i = 0; i < added.size(); ++i) {
        if (added[i].sector > table_area_most_sector ||
            added[i].sectors > table_area_most_sectors) {
            return i;
        }
    }
    return std::nullopt;
}

void fill_table_area(std::span<std::uint8_t> area, std::span<const PlacedFile> added) {
    const std::size_t room = area[table_area_mark.size()];
    area[table_area_head] = static_cast<std::uint8_t>(added.size());
    const auto arrays = area.subspan(table_area_head + 1);
    for (std::size_t i = 0; i < added.size(); ++i) {
        const std::uint64_t sector = added[i].sector;
        const std::uint64_t sectors = added[i].sectors;
        arrays[i] = static_cast<std::uint8_t>(sector >> 16);
        arrays[room + i] = static_cast<std::uint8_t>(sector >> 8);
        arrays[2 * room + i] = static_cast<std::uint8_t>(sector);
        arrays[3 * room + i] = static_cast<std::uint8_t>(sectors);
        arrays[4 * room + i] = static_cast<std::uint8_t>(sectors >> 8);
    }
}

std::optional<TableAreaListing> read_table_area(std::span<const std::uint8_t> area) {
    if (area.size() < table_area_head ||
        area.size() < table_area_size(area[table_area_mark.size()]) ||
        area[table_area_head] > area[table_area_mark.size()]) {
        return std::nullopt;
    }
    TableAreaListing listing;
    listing.room = area[table_area_mark.size()];
    const std::size_t room = listing.room;
    const auto arrays = area.subspan(table_area_head + 1);
    for (std::size_t i = 0; i < area[table_area_head]; ++i) {
        listing.entries.push_back(
            {static_cast<std::uint32_t>(arrays[i] << 16 | arrays[room + i] << 8 |
                                        arrays[2 * room + i]),
             static_cast<std::uint16_t>(arrays[3 * room + i] | arrays[4 * room + i] << 8)});
    }
    return listing;
}

} // namespace quarlow::image
