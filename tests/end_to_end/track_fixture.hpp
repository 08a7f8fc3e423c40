// A track of many files: each at its sector after the ROM, in its blocks or its reservation, and
// the tables that say where, as a build reads them (ca65, a C compiler, a JSON reader) and as the
// program carries them in its own bytes.
// The fixture and the helpers that end_to_end/track_test.cpp and machine/track_test.cpp share.
#pragma once

#include "support/mount.hpp"
#include "support/programs.hpp"
#include "support/tool_test.hpp"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace quarlow_test {

using namespace std::string_literals;
namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr std::size_t block = 2048;

// A file on the track after the ROM: its name, its bytes and its reservation, if any.
struct Added {
    std::string name;
    std::size_t size;
    std::optional<unsigned> reserve = std::nullopt;
};

// A ROM with a zero-filled table area for 4 files at byte 1000.
inline std::string rom_with_area(std::size_t size, unsigned seed, std::size_t at = 1000,
                                 unsigned room = 4) {
    std::string rom = test_bytes(size, seed);
    const std::string area =
        "QRLTABLE"s + static_cast<char>(room) + std::string(1 + 5 * room, '\0');
    rom.replace(at, area.size(), area);
    return rom;
}

// A folder with a template, a 10,000-byte ROM and the files of each test.
class Tracks : public ToolTest {
protected:
    Tracks() : ToolTest(test_bytes(4096, 71), test_bytes(10000, 72)) {}

    // Writes the files, each of its own bytes.
    std::vector<std::string> write_added(const std::vector<Added>& added) {
        std::vector<std::string> contents;
        for (std::size_t i = 0; i < added.size(); ++i) {
            contents.push_back(test_bytes(added[i].size, 100 + static_cast<unsigned>(i)));
            fs::create_directories((scratch / added[i].name).parent_path());
            write_file(scratch / added[i].name, contents.back());
        }
        return contents;
    }

    // The options that place the files, the ROM's reservation first.
    static std::vector<std::string> placing(const std::vector<Added>& added,
                                            std::optional<unsigned> rom_reserve) {
        std::vector<std::string> words;
        if (rom_reserve) {
            words.insert(words.end(), {"--reserve", std::to_string(*rom_reserve)});
        }
        for (const Added& file : added) {
            words.insert(words.end(), {"--add", file.name});
            if (file.reserve) {
                words.insert(words.end(), {"--reserve", std::to_string(*file.reserve)});
            }
        }
        return words;
    }

    // The image, made independently: the ROM's image, padded to its reservation, then each file
    // padded to whole blocks or its reservation.
    std::string expected_track(const std::string& rom_bytes, std::optional<unsigned> rom_reserve,
                               const std::vector<Added>& added,
                               const std::vector<std::string>& contents) const {
        std::string image = expected_image(ipl, rom_bytes, example_block, hello_field);
        if (rom_reserve) {
            image.resize((2 + *rom_reserve) * block, '\0');
        }
        for (std::size_t i = 0; i < added.size(); ++i) {
            const std::size_t start = image.size();
            image += contents[i];
            const std::size_t blocks =
                added[i].reserve ? *added[i].reserve : (contents[i].size() + block - 1) / block;
            image.resize(start + blocks * block, '\0');
        }
        return image;
    }
};

inline std::vector<std::string> call_of(std::vector<std::string> options,
                                        const std::string& rom = "rom.raw",
                                        const std::string& image = "out.iso") {
    const auto arguments = with_paths(rom, image);
    options.insert(options.end(), arguments.begin(), arguments.end());
    return options;
}

struct PlaceCase {
    const char* what;
    std::optional<unsigned> rom_reserve;
    std::vector<Added> added;
    std::vector<unsigned> sectors; // where the ROM and each file begin
    unsigned track_sectors;
};

} // namespace quarlow_test
