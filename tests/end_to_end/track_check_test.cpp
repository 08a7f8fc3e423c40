// A track of raw sectors read back from a real file and every sector checked, on two threads:
// bad sectors at the edges of the pieces the threads share, more bad ones than are kept, a file
// that ends before the track, and a read that fails partway.
#include "disc/sector.hpp"
#include "disc/sector_check.hpp"
#include "disc_reading/track_check.hpp"
#include "support/scratch.hpp"
#include "support/tool_process.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace quarlow;
using namespace quarlow::system;
using namespace quarlow_test;
using disc::BadSector;
using disc::raw_sector_size;
using disc::SectorField;
using disc_reading::piece_sectors;
namespace fs = std::filesystem;

// Sound sectors from first on, count of them, of reproducible data.
std::string sound_track(std::uint32_t first, std::size_t count) {
    const std::string data = test_bytes(count * disc::user_data_size, first);
    std::string sectors(count * raw_sector_size, '\0');
    disc::encode_mode1_sectors(first,
                               {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()},
                               {reinterpret_cast<std::uint8_t*>(sectors.data()), sectors.size()});
    return sectors;
}

std::string found_text(const disc_reading::TrackCheck& checked) {
    std::string text = checked.error.failed() ? "error: " + reason_text(checked.error) + "\n" : "";
    text += "bad " + std::to_string(checked.bad) + "\n";
    for (const BadSector& sector : checked.first_bad) {
        text += std::to_string(sector.address);
        const char* between = " ";
        for (const SectorField field : disc::sector_fields) {
            if (sector.wrong.has(field)) {
                text += std::string(between) + disc::sector_field_name(field);
                between = ", ";
            }
        }
        text += "\n";
    }
    return text;
}

disc_reading::TrackCheck check_file(const fs::path& path, std::uint64_t offset, std::uint64_t count,
                                    std::uint32_t first) {
    file_system::File file;
    EXPECT_FALSE(file_system::open_for_reading(path.string().c_str(), file).failed());
    return disc_reading::check_track(file, offset, count, first);
}

// A disc of one file, as --single writes it: the track after 4 seconds of audio, and more audio
// after it, which the check is not to read.
constexpr std::uint32_t track_start = 300;
constexpr std::size_t before = track_start * raw_sector_size;
const std::string audio_after(5 * raw_sector_size, '\x7f');

TEST(TrackCheck, FindsNothingInASoundTrackOfAnySize) {
    Scratch scratch;
    for (const std::size_t count : {std::size_t{1}, piece_sectors - 1, piece_sectors,
                                    piece_sectors + 1, 5 * piece_sectors + 17}) {
        SCOPED_TRACE(count);
        write_file(scratch / "disc.bin",
                   std::string(before, '\0') + sound_track(track_start, count) + audio_after);
        EXPECT_EQ(found_text(check_file(scratch / "disc.bin", before, count, track_start)),
                  "bad 0\n");
    }
    EXPECT_EQ(found_text(check_file(scratch / "disc.bin", before, 0, track_start)), "bad 0\n");
    // The audio after the track, taken as part of it, is no Mode 1 sector at all.
    constexpr std::size_t count = 5 * piece_sectors + 17;
    std::string expected = "bad 5\n";
    for (std::size_t i = 0; i < 5; ++i) {
        expected += std::to_string(track_start + count + i) +
                    " sync, address, mode, EDC, zero bytes, P parity, Q parity\n";
    }
    EXPECT_EQ(found_text(check_file(scratch / "disc.bin", before, count + 5, track_start)),
              expected);
}

TEST(TrackCheck, FindsBadSectorsAtTheEdgesOfEveryPieceByTheirAddresses) {
    Scratch scratch;
    constexpr std::size_t count = 4 * piece_sectors + 3;
    std::string track = sound_track(track_start, count);
    // The first and last sector of the track and of each piece, each in another field.
    const std::size_t bad[] = {0,
                               piece_sectors - 1,
                               piece_sectors,
                               2 * piece_sectors - 1,
                               2 * piece_sectors,
                               3 * piece_sectors,
                               4 * piece_sectors - 1,
                               count - 1};
    const std::size_t fields[] = {0, 12, 15, 2000, 2065, 2070, 2100, 2351};
    std::string expected = "bad 8\n";
    const char* names[] = {"sync, EDC",
                           "address, EDC, P parity, Q parity",
                           "mode, EDC, P parity, Q parity",
                           "EDC, P parity, Q parity",
                           "EDC, P parity, Q parity",
                           "zero bytes, P parity, Q parity",
                           "P parity, Q parity",
                           "Q parity"};
    for (std::size_t i = 0; i < std::size(bad); ++i) {
        track[bad[i] * raw_sector_size + fields[i]] ^= 0x40;
        expected += std::to_string(track_start + bad[i]) + " " + names[i] + "\n";
    }
    write_file(scratch / "disc.bin", std::string(before, '\0') + track + audio_after);
    EXPECT_EQ(found_text(check_file(scratch / "disc.bin", before, count, track_start)), expected);
}

TEST(TrackCheck, CountsEveryBadSectorAndKeepsTheFirstByAddress) {
    Scratch scratch;
    constexpr std::size_t count = 6 * piece_sectors;
    std::string track = sound_track(0, count);
    // Three bad sectors in each piece but the first, whichever thread reads it: the first kept
    // are those of the second piece and on, in order, ten of the fifteen.
    std::vector<std::size_t> bad;
    for (std::size_t piece = 1; piece < 6; ++piece) {
        for (const std::size_t at : {std::size_t{5}, piece_sectors / 2, piece_sectors - 2}) {
            bad.push_back(piece * piece_sectors + at);
            track[bad.back() * raw_sector_size + 13] ^= 1; // the seconds
        }
    }
    write_file(scratch / "track.bin", track);
    std::string expected = "bad 15\n";
    for (std::size_t i = 0; i < disc_reading::first_bad_kept; ++i) {
        expected += std::to_string(bad[i]) + " address, EDC, P parity, Q parity\n";
    }
    EXPECT_EQ(found_text(check_file(scratch / "track.bin", 0, count, 0)), expected);
}

TEST(TrackCheck, TellsOfAFileThatEndsBeforeTheTrack) {
    Scratch scratch;
    constexpr std::size_t count = 3 * piece_sectors;
    const std::string track = sound_track(track_start, count);
    struct Short {
        std::size_t bytes; // of the track that the file holds
        std::size_t whole; // its whole sectors
    };
    const Short files[] = {
        {(2 * piece_sectors + 7) * raw_sector_size + 100, 2 * piece_sectors + 7}, // in a sector
        {(2 * piece_sectors + 7) * raw_sector_size, 2 * piece_sectors + 7},
        {piece_sectors * raw_sector_size, piece_sectors}, // where a piece ends
        {count * raw_sector_size - 1, count - 1},         // a byte short
        {0, 0},
    };
    for (const Short& file : files) {
        SCOPED_TRACE(file.bytes);
        write_file(scratch / "disc.bin", std::string(before, '\0') + track.substr(0, file.bytes));
        EXPECT_EQ(found_text(check_file(scratch / "disc.bin", before, count, track_start)),
                  "error: it ends after " + std::to_string(file.whole) + " of the track's " +
                      std::to_string(count) + " sectors\nbad 0\n");
    }
}

#if defined(QUARLOW_SHIM) && defined(QUARLOW_TRACK_CHECK)

std::string shell_quoted(const std::string& word) {
    std::string text = "'";
    for (const char c : word) {
        text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return text + "'";
}

// The settings that load the shim, as words of a shell's command.
std::string shim_words(const std::vector<std::string>& settings) {
    std::string words;
    for (const std::string& setting : shim_environment(settings)) {
        const auto equals = setting.find('=');
        words += setting.substr(0, equals + 1) + shell_quoted(setting.substr(equals + 1)) + " ";
    }
    return words;
}

TEST(TrackCheck, TellsOfAReadThatFailsPartway) {
    Scratch scratch;
    constexpr std::size_t count = 8 * piece_sectors;
    std::string track = sound_track(0, count);
    track[7 * piece_sectors * raw_sector_size + 20] ^= 1; // past the failure: never told
    write_file(scratch / "track.bin", track);
    // Every positioned read from the fourth piece on fails, on either thread.
    for (const std::size_t piece : {std::size_t{0}, std::size_t{3}}) {
        SCOPED_TRACE(piece);
        std::string command;
        for (const std::string& setting :
             shim_environment({"QUARLOW_SHIM_FAIL=pread:5@" +
                               std::to_string(piece * piece_sectors * raw_sector_size)})) {
            const auto equals = setting.find('=');
            command +=
                setting.substr(0, equals + 1) + shell_quoted(setting.substr(equals + 1)) + " ";
        }
        command += shell_quoted(QUARLOW_TRACK_CHECK) + " track.bin 0 " + std::to_string(count) +
                   " 0 >out 2>errors";
        EXPECT_EQ(run_shell(scratch.path(), command), 2);
        EXPECT_EQ(read_file(scratch / "out"), "");
        EXPECT_EQ(read_file(scratch / "errors"),
                  "quarlow_track_check: track.bin: Input/output error\n");
    }
    // The same without the failure finds the sector past it.
    EXPECT_EQ(run_shell(scratch.path(), shell_quoted(QUARLOW_TRACK_CHECK) + " track.bin 0 " +
                                            std::to_string(count) + " 0 >out 2>errors"),
              1);
    EXPECT_EQ(read_file(scratch / "out"),
              "bad 1\n" + std::to_string(7 * piece_sectors) + " EDC, P parity, Q parity\n");
}

TEST(TrackCheck, ChecksEveryPieceOnOneThreadWhereNoOtherCanBeHad) {
    Scratch scratch;
    constexpr std::size_t count = 5 * piece_sectors + 1;
    std::string track = sound_track(0, count);
    std::string expected = "bad 6\n";
    for (std::size_t piece = 0; piece <= 5; ++piece) {
        track[piece * piece_sectors * raw_sector_size + 15] ^= 1; // the mode
        expected += std::to_string(piece * piece_sectors) + " mode, EDC, P parity, Q parity\n";
    }
    write_file(scratch / "track.bin", track);
    const std::string words =
        shell_quoted(QUARLOW_TRACK_CHECK) + " track.bin 0 " + std::to_string(count) + " 0";
    EXPECT_EQ(run_shell(scratch.path(),
                        shim_words({"QUARLOW_SHIM_FAIL=pthread_create:11"}) + words + " >out"),
              1);
    EXPECT_EQ(read_file(scratch / "out"), expected);
}

#if defined(__linux__)
TEST(TrackCheck, ReadsTheRestOnTheOtherThreadWhileOneReadWaits) {
    Scratch scratch;
    constexpr std::size_t count = 8 * piece_sectors;
    write_file(scratch / "track.bin", sound_track(0, count));
    fs::create_directory(scratch / "shim");
    // The first read, on either thread, waits until shim/go is there; meanwhile the other thread
    // reads every other piece, as the process's count of bytes read shows (five seconds at most).
    const std::string rest = std::to_string((count - piece_sectors) * raw_sector_size);
    const std::string command =
        shim_words({"QUARLOW_SHIM_WAIT=pread", "QUARLOW_SHIM_DIR=" + (scratch / "shim").string()}) +
        shell_quoted(QUARLOW_TRACK_CHECK) + " track.bin 0 " + std::to_string(count) +
        " 0 >out 2>errors & checker=$!\n"
        "tries=0\n"
        "read_so_far() { sed -n 's/^rchar: //p' /proc/$checker/io; }\n"
        "while [ ! -e shim/waiting ] && [ $tries -lt 500 ]; do sleep 0.01; tries=$((tries + 1)); "
        "done\n"
        "while [ \"$(read_so_far)\" -lt " +
        rest +
        " ] && [ $tries -lt 500 ]; do sleep 0.01; tries=$((tries + 1)); done\n"
        "read_so_far >read\n"
        "touch shim/go\n"
        "wait $checker";
    EXPECT_EQ(run_shell(scratch.path(), command), 0);
    EXPECT_EQ(read_file(scratch / "out"), "bad 0\n");
    EXPECT_EQ(read_file(scratch / "errors"), "");
    EXPECT_GE(std::stoull(read_file(scratch / "read")), std::stoull(rest));
}
#endif

#endif

} // namespace
