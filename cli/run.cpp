#include "cli/run.hpp"

#include "cli/argument_values.hpp"
#include "system/file_system.hpp"
#include "system/image_buffer.hpp"
#include "system/output_file.hpp"
#include "system/signals.hpp"
#include "image/boot_parameters.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#ifndef QUARLOW_VERSION
#define QUARLOW_VERSION "unknown"
#endif

namespace quarlow {

namespace {

constexpr const char* title_line = "Quarlow " QUARLOW_VERSION " - makes PC Engine CD-ROM images\n";
constexpr const char* usage_text =
    "usage: quarlow rom.raw cdrom.iso BlockToLoad LoadAddressHex StartAddressHex MPR2 MPR3 MPR4 "
    "MPR5 MPR6 \"Program Name (16 char max)\"\nFile needed: ipl.bin\n";
constexpr const char* boot_area_file = "ipl.bin";
constexpr int argument_count = 12; // the command name and eleven arguments

// Room for a ROM whose size is not known before it is read; doubled as it fills.
constexpr std::size_t stream_chunk = std::size_t{1} << 20;

enum class Outcome {
    ok, // so far, and at the end: the image is written
    rom_not_found,
    boot_area_not_found,
    cannot_create,
    cannot_read_rom,
    cannot_read_boot_area,
    cannot_write,
    no_memory,
};

Outcome read_boot_area(file_system::File& file, std::span<std::uint8_t, boot_area_size> area,
                       file_system::Identity& identity) {
    std::size_t got = 0;
    file_system::Entry entry;
    if (!file_system::describe(file, entry) || !file_system::read_up_to(file, area, got) ||
        !file_system::close(file)) {
        return Outcome::cannot_read_boot_area;
    }
    // A template shorter than the boot area leaves the rest of it zero.
    std::fill(area.begin() + static_cast<std::ptrdiff_t>(got), area.end(), std::uint8_t{0});
    identity = entry.identity;
    return Outcome::ok;
}

// Reads the whole ROM into the buffer after the boot area, no more than limit bytes of it;
// rom_size counts its bytes.
Outcome read_rom(file_system::File& file, std::size_t limit, ImageBuffer& buffer,
                 std::size_t& rom_size) {
    rom_size = 0;
    for (;;) {
        std::size_t got = 0;
        auto room = buffer.bytes().subspan(rom_data_offset + rom_size);
        room = room.first(std::min(room.size(), limit - rom_size));
        if (!file_system::read_up_to(file, room, got)) {
            return Outcome::cannot_read_rom;
        }
        rom_size += got;
        // A regular file is read once, to the size it had; anything else to its end.
        if (rom_size == limit || got < room.size()) {
            break;
        }
        if (!buffer.grow(buffer.capacity() * 2, rom_data_offset + rom_size)) {
            return Outcome::no_memory;
        }
    }
    return file_system::close(file) ? Outcome::ok : Outcome::cannot_read_rom;
}

BootParameters boot_parameters(char** argv) {
    BootParameters parameters;
    parameters.BlockToLoad = parse_decimal_byte(argv[3]);
    parameters.LoadAddress = static_cast<std::uint16_t>(parse_hex_value(argv[4]));
    parameters.StartAddress = static_cast<std::uint16_t>(parse_hex_value(argv[5]));
    parameters.MPR2 = parse_decimal_byte(argv[6]);
    parameters.MPR3 = parse_decimal_byte(argv[7]);
    parameters.MPR4 = parse_decimal_byte(argv[8]);
    parameters.MPR5 = parse_decimal_byte(argv[9]);
    parameters.MPR6 = parse_decimal_byte(argv[10]);
    parameters.ProgramName = argv[11];
    return parameters;
}

Outcome make_image(char** argv) {
    const char* rom_path = argv[1];
    const char* image_path = argv[2];

    file_system::File rom;
    if (!file_system::open_for_reading(rom_path, rom)) {
        return Outcome::rom_not_found;
    }
    file_system::Entry rom_entry;
    if (!file_system::describe(rom, rom_entry)) {
        return Outcome::cannot_read_rom;
    }
    const bool sized = rom_entry.kind == file_system::Kind::regular;
    if (sized && rom_entry.size > max_rom_size) {
        return Outcome::no_memory;
    }
    const std::size_t limit = sized ? static_cast<std::size_t>(rom_entry.size) : max_rom_size;
    ImageBuffer buffer;
    if (!buffer.allocate(image_size(sized ? limit : stream_chunk))) {
        return Outcome::no_memory;
    }

    // The files read, which the image must never be written into in place.
    file_system::Identity inputs[] = {rom_entry.identity, {}};
    file_system::File boot_area;
    if (!file_system::open_for_reading(boot_area_file, boot_area)) {
        return Outcome::boot_area_not_found;
    }
    if (const auto outcome = read_boot_area(boot_area, buffer.boot_area(), inputs[1]);
        outcome != Outcome::ok) {
        return outcome;
    }
    std::size_t rom_size = 0;
    if (const auto outcome = read_rom(rom, limit, buffer, rom_size); outcome != Outcome::ok) {
        return outcome;
    }
    // Room for the zeros that end the last block; a stream's buffer grew in whole blocks.
    const std::size_t size = image_size(rom_size);
    if (!buffer.grow(size, rom_data_offset + rom_size)) {
        return Outcome::no_memory;
    }
    const auto image_bytes = buffer.bytes().first(size);
    std::fill(image_bytes.begin() + static_cast<std::ptrdiff_t>(rom_data_offset + rom_size),
              image_bytes.end(), std::uint8_t{0});

    OutputFile image;
    if (!image.open(image_path, inputs)) {
        return Outcome::cannot_create;
    }
    write_boot_parameters(buffer.boot_area(), boot_parameters(argv));
    if (!image.finish(image_bytes)) {
        return Outcome::cannot_write;
    }
    return Outcome::ok;
}

int report(Outcome outcome, char** argv) {
    switch (outcome) {
    case Outcome::ok:
        return EXIT_SUCCESS;
    case Outcome::rom_not_found:
        std::printf("%s not found\n", argv[1]);
        break;
    case Outcome::boot_area_not_found:
        std::puts("ipl.bin not found");
        break;
    case Outcome::cannot_create:
        std::printf("can't create %s\n", argv[2]);
        break;
    case Outcome::cannot_read_rom:
        std::printf("can't read %s\n", argv[1]);
        break;
    case Outcome::cannot_read_boot_area:
        std::printf("can't read %s\n", boot_area_file);
        break;
    case Outcome::cannot_write:
        std::printf("can't write %s\n", argv[2]);
        break;
    case Outcome::no_memory:
        std::printf("not enough memory for %s\n", argv[1]);
        break;
    }
    return EXIT_FAILURE;
}

// A call that asks for the usage, rather than one that lacks arguments.
bool asks_for_usage(int argc, char** argv) {
    if (argc == 1) {
        return true;
    }
    const std::string_view only = argv[1];
    return argc == 2 && (only == "--help" || only == "-h");
}

} // namespace

int run(int argc, char** argv) {
    signals::ignore_file_size_signal();
    std::puts(title_line);
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        return EXIT_SUCCESS;
    }
    if (argc < argument_count) {
        std::puts(usage_text);
        // A call that makes no image is no success, unless the usage was what it asked for.
        return asks_for_usage(argc, argv) ? EXIT_SUCCESS : EXIT_FAILURE;
    }
    return report(make_image(argv), argv);
}

} // namespace quarlow
