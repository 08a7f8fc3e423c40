#include "sound/search_encoder.hpp"

#include "sound/search_parts.hpp"

#include <algorithm>
#include <tuple>

namespace quarlow::sound {

namespace search {

void start(Beam& beam, unsigned width, unsigned look_ahead) {
    beam = Beam{};
    beam.width = std::clamp(width, 1U, widest);
    beam.look_ahead = std::clamp(look_ahead, 1U, longest_look_ahead);
    beam.value[0] = start_value;
    beam.index[0] = start_index;
    beam.count = 1;
    beam.depth = 0;
}

std::size_t finish(Beam& beam, std::uint8_t* out) {
    const unsigned left = beam.depth;
    for (unsigned back = left; back-- > 0;) {
        *out++ = static_cast<std::uint8_t>(nibble_at(beam, 0, back));
    }
    beam.depth = 0;
    return left;
}

namespace {

// A path that the search may keep: where it comes from, what it costs, and the state it reaches.
struct Path {
    std::uint32_t cost; // first before, then after it is taken from the cheapest's
    std::uint32_t from;
    std::uint32_t squared; // the squared error of its last nibble
    std::uint32_t nibble;
    std::int32_t value;
    std::int32_t index;
};

// The cheaper first; of two as cheap, the one from the earlier state; from the same state, the
// nearer, then the lower nibble.
bool cheaper(const Path& a, const Path& b) {
    return std::tie(a.cost, a.from, a.squared, a.nibble) <
           std::tie(b.cost, b.from, b.squared, b.nibble);
}

} // namespace

std::size_t search_plainly(Beam& beam, std::span<const Target> targets, std::uint8_t* out) {
    const std::uint32_t cap = cost_cap(beam.width);
    std::array<Path, 16 * widest> paths;
    Beam next = beam;
    std::size_t written = 0;
    for (const Target target : targets) {
        std::size_t count = 0;
        std::uint32_t least = no_path;
        for (unsigned from = 0; from < beam.count; ++from) {
            const ChipState state{beam.value[from], beam.index[from]};
            for (unsigned nibble = 0; nibble < 16; ++nibble) {
                const int value = next_value(state, nibble);
                if (value < lowest_value || value > highest_value) {
                    continue;
                }
                const auto error = static_cast<std::int32_t>(target_scale * value - target);
                const auto squared = static_cast<std::uint32_t>(error * error);
                const std::uint32_t cost = beam.cost[from] + squared;
                least = std::min(least, cost);
                paths[count++] = {cost,   from,  squared,
                                  nibble, value, next_index(state.index, nibble)};
            }
        }
        // Costs from the cheapest path's, as far as a key holds them.
        for (std::size_t i = 0; i < count; ++i) {
            paths[i].cost = std::min(paths[i].cost - least, cap);
        }
        const std::size_t taken = std::min<std::size_t>(beam.width, count);
        std::partial_sort(paths.begin(), paths.begin() + static_cast<std::ptrdiff_t>(taken),
                          paths.begin() + static_cast<std::ptrdiff_t>(count), cheaper);
        // The paths kept, less those that reach a state a cheaper one kept reaches.
        unsigned kept = 0;
        for (std::size_t i = 0; i < taken; ++i) {
            const Path& path = paths[i];
            bool reached = false;
            for (unsigned j = 0; j < kept && !reached; ++j) {
                reached = next.value[j] == path.value && next.index[j] == path.index;
            }
            if (reached) {
                continue;
            }
            next.value[kept] = path.value;
            next.index[kept] = path.index;
            next.cost[kept] = path.cost;
            next.earlier[kept] = beam.earlier[path.from] << 4 | beam.recent[path.from] >> 60;
            next.recent[kept] = beam.recent[path.from] << 4 | path.nibble;
            ++kept;
        }
        next.count = kept;
        next.depth = beam.depth + 1;
        if (next.depth == beam.look_ahead) {
            // The cheapest path's oldest nibble is decided; the paths that took another go.
            const unsigned back = beam.look_ahead - 1;
            const unsigned decided = nibble_at(next, 0, back);
            out[written++] = static_cast<std::uint8_t>(decided);
            unsigned staying = 0;
            for (unsigned j = 0; j < kept; ++j) {
                if (nibble_at(next, j, back) == decided) {
                    next.value[staying] = next.value[j];
                    next.index[staying] = next.index[j];
                    next.cost[staying] = next.cost[j];
                    next.recent[staying] = next.recent[j];
                    next.earlier[staying] = next.earlier[j];
                    ++staying;
                }
            }
            next.count = staying;
            next.depth = back;
        }
        std::swap(beam, next);
    }
    return written;
}

} // namespace search

SearchEncoder::SearchEncoder(SearchSettings settings) {
    search::start(beam_, settings.width, settings.look_ahead);
    way_ = search::fastest_way(beam_.width).way;
}

std::size_t SearchEncoder::encode(std::span<const Target> targets,
                                  std::span<std::uint8_t> nibbles) {
    return way_(beam_, targets, nibbles.data());
}

std::size_t SearchEncoder::finish(std::span<std::uint8_t> nibbles) {
    return search::finish(beam_, nibbles.data());
}

const char* SearchEncoder::way() const {
    return search::fastest_way(beam_.width).name;
}

} // namespace quarlow::sound
