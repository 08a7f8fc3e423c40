// The time to encode a raw Mode 1 sector, the plain way and each way this processor has, on a
// piece of 256 sectors: the best of 200 rounds each; then the time to check one, each way, on the
// sound sectors of such a piece.
#include "disc/sector.hpp"
#include "disc/sector_check_parts.hpp"
#include "disc/sector_parts.hpp"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

// Fills one buffer of user data and encodes it into a second, which every timed round overwrites.
// The encoders come first and their table is printed; then the second buffer, encoded once more,
// becomes the input of every checker. The checkers' table is printed only where no bad sector is
// listed, and the exit status is 1 otherwise.
int main() {
    using namespace quarlow::disc;
    constexpr std::size_t sectors = 256;
    std::vector<std::uint8_t> data(sectors * user_data_size);
    std::vector<std::uint8_t> out(sectors * raw_sector_size);
    // The shift adds the sector's number, as i * 31 alone repeats every 256 bytes and would make
    // all sectors alike: byte 0 is 0, byte 2048 is 63488 + 1, kept as 1.
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(i * 31 + (i >> 11));
    }
    const auto best_of = [&](parts::EdcWay edc, parts::ParityWay parity) {
        double best = 1e9;
        for (int round = 0; round < 200; ++round) {
            const auto started = std::chrono::steady_clock::now();
            parts::encode_sectors(0, data, out, edc, parity);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
            best = std::min(best, took.count());
        }
        // Seconds for the whole piece become microseconds a sector: 0.000512 s / 256 * 1e6 is 2.
        return best / sectors * 1e6;
    };
    const auto time_text = [](double us) {
        char text[32];
        std::snprintf(text, sizeof text, " %.3f us a sector |", us);
        return std::string(text);
    };
    std::string names = "| plain |";
    std::string rule = "|---:|";
    std::string times = "|" + time_text(best_of(parts::edc_sliced, parts::write_parity_plainly));
    // Names, rule and times each grow by one cell a way, which keeps the table's columns aligned.
    for (const parts::Way& way : parts::ways_here()) {
        names += std::string(" ") + way.name + " |";
        rule += "---:|";
        times += time_text(best_of(way.edc, way.parity));
    }
    std::printf("%s\n%s\n%s\n", names.c_str(), rule.c_str(), times.c_str());

    // Done outside the clock, so the checkers' times hold no encoding.
    parts::encode_sectors(0, data, out, parts::fastest_edc(), parts::fastest_parity());
    std::vector<BadSector> bad;
    const auto best_check = [&](const parts::CheckWay& way) {
        double best = 1e9;
        for (int round = 0; round < 200; ++round) {
            const auto started = std::chrono::steady_clock::now();
            parts::check_sectors(0, out, bad, way);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
            best = std::min(best, took.count());
        }
        return best / sectors * 1e6;
    };
    names = "| checking: plain |";
    rule = "|---:|";
    times = "|" + time_text(best_check(parts::plain_check));
    for (const parts::CheckWay& way : parts::check_ways_here()) {
        names += std::string(" ") + way.name + " |";
        rule += "---:|";
        times += time_text(best_check(way));
    }
    if (!bad.empty()) {
        std::fprintf(stderr, "quarlow_sector_bench: the check found sound sectors bad\n");
        return 1;
    }
    std::printf("\n%s\n%s\n%s\n", names.c_str(), rule.c_str(), times.c_str());
}
