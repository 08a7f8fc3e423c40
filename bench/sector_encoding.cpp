// The time to encode a raw Mode 1 sector, the plain way and the way this processor takes, on a
// piece of 256 sectors as quarlow-disc encodes them: the best of 200 rounds each.
#include "disc/sector.hpp"

#include <chrono>
#include <cstdio>
#include <vector>

int main() {
    constexpr std::size_t sectors = 256;
    std::vector<std::uint8_t> data(sectors * quarlow::disc::user_data_size);
    std::vector<std::uint8_t> out(sectors * quarlow::disc::raw_sector_size);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(i * 31 + (i >> 11));
    }
    const auto best_of = [&](auto encode) {
        double best = 1e9;
        for (int round = 0; round < 200; ++round) {
            const auto started = std::chrono::steady_clock::now();
            encode(0, data, out);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
            best = std::min(best, took.count());
        }
        return best / sectors * 1e6;
    };
    const double plain = best_of(quarlow::disc::encode_mode1_sectors_plainly);
    const double fast = best_of(quarlow::disc::encode_mode1_sectors);
    std::printf("| plain | %s |\n|---:|---:|\n| %.2f us a sector | %.2f us a sector |\n",
                quarlow::disc::sector_encoding(), plain, fast);
}
