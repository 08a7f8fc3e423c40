// Checks every sector of a track of raw Mode 1 sectors in a file, as quarlow-info --verify reads
// it: for bench/run.sh, which times it against cat, and for the tests, which make its reads fail.
//   quarlow_track_check FILE [OFFSET COUNT ADDRESS]
// Without the three numbers, the whole file from byte 0, its first sector at address 0. Prints
// "bad N", then a line for each of the first bad sectors: its address and its wrong fields. Exit
// status 0 where every sector is sound, 1 where one is not, 2 where the file cannot be read.
#include "disc_reading/track_check.hpp"
#include "disc/sector_check.hpp"
#include "system/console.hpp"
#include "system/file_system.hpp"

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    using namespace quarlow;
    using namespace quarlow::system;
    if (argc != 2 && argc != 5) {
        say(Stream::errors, "usage: quarlow_track_check FILE [OFFSET COUNT ADDRESS]\n");
        return 2;
    }
    const char* path = argv[1];
    file_system::File file;
    file_system::Entry entry;
    if (Error error = file_system::open_for_reading(path, file); error.failed()) {
        say_reason("quarlow_track_check", path, error);
        return 2;
    }
    if (Error error = file_system::describe(file, entry); error.failed()) {
        say_reason("quarlow_track_check", path, error);
        return 2;
    }
    std::uint64_t offset = 0;
    std::uint64_t count = entry.size / disc::raw_sector_size;
    std::uint32_t address = 0;
    if (argc == 5) {
        offset = std::strtoull(argv[2], nullptr, 10);
        count = std::strtoull(argv[3], nullptr, 10);
        address = static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10));
    }
    const disc_reading::TrackCheck checked =
        disc_reading::check_track(file, offset, count, address);
    if (checked.error.failed()) {
        say_reason("quarlow_track_check", path, checked.error);
        return 2;
    }
    std::string text = "bad " + std::to_string(checked.bad) + "\n";
    for (const disc::BadSector& sector : checked.first_bad) {
        text += std::to_string(sector.address);
        const char* between = " ";
        for (const disc::SectorField field : disc::sector_fields) {
            if (sector.wrong.has(field)) {
                text += std::string(between) + disc::sector_field_name(field);
                between = ", ";
            }
        }
        text += "\n";
    }
    say(Stream::output, text);
    return checked.bad == 0 ? 0 : 1;
}
