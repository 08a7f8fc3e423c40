#include "cli/quarlow.hpp"

#include "cli/argument_values.hpp"
#include "cli/diagnostics.hpp"
#include "cli/shell_word.hpp"
#include "cli/version.hpp"
#include "image/boot_parameters.hpp"
#include "system/buffer.hpp"
#include "system/console.hpp"
#include "system/file_system.hpp"
#include "system/output_file.hpp"
#include "system/signals.hpp"
#include "system/transfer.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarlow {

namespace {

constexpr std::string_view program = "quarlow";
constexpr std::string_view title_line =
    "Quarlow " QUARLOW_VERSION " - makes PC Engine CD-ROM images\n\n";
constexpr std::string_view usage_text =
    "usage: quarlow rom.raw cdrom.iso BlockToLoad LoadAddressHex StartAddressHex MPR2 MPR3 MPR4 "
    "MPR5 MPR6 \"Program Name (16 char max)\"\nFile needed: ipl.bin\n\n";
constexpr std::string_view help_text =
    "BlockToLoad and MPR2 to MPR6 are decimal (MPR values 0 to 7 select the CD-ROM RAM banks\n"
    "$80 to $87); LoadAddressHex and StartAddressHex are hexadecimal, with or without a 0x or\n"
    "$ prefix. The program name keeps its first 16 bytes; quote it when it has spaces.\n"
    "ipl.bin, the boot-area template, is read from the current working folder.\n"
    "\n"
    "  --help, -h   this text\n"
    "  --version    the title line alone\n"
    "\n"
    "quarlow-info IMAGE reads an image back and prints the command that makes it again.\n"
    "More in man quarlow.\n";
constexpr const char* boot_area_file = "ipl.bin";
constexpr int argument_count = 12; // the command name and eleven arguments

// What the call asks for, read once.
struct Call {
    const char* rom = nullptr;
    const char* image = nullptr;
    BootParameters parameters;
    std::span<char*> extra; // the words after the eleventh, which are ignored
};

Call read_call(int argc, char** argv) {
    Call call;
    call.rom = argv[1];
    call.image = argv[2];
    BootParameters& p = call.parameters;
    p.BlockToLoad = parse_decimal_byte(argv[3]);
    p.LoadAddress = static_cast<std::uint16_t>(parse_hex_value(argv[4]));
    p.StartAddress = static_cast<std::uint16_t>(parse_hex_value(argv[5]));
    p.MPR2 = parse_decimal_byte(argv[6]);
    p.MPR3 = parse_decimal_byte(argv[7]);
    p.MPR4 = parse_decimal_byte(argv[8]);
    p.MPR5 = parse_decimal_byte(argv[9]);
    p.MPR6 = parse_decimal_byte(argv[10]);
    p.ProgramName = argv[11];
    call.extra = std::span<char*>(argv + argument_count, argv + argc);
    return call;
}

// How a run ended, and what failed and why where it did.
struct Result {
    bool ok = true;
    Failure failure = Failure::not_found;
    const char* subject = nullptr;
    Error reason;
};

Result failed(Failure failure, const char* subject, const Error& reason) {
    return {false, failure, subject, reason};
}

// The failure of a transfer from the ROM, by the side that failed.
Result failed(const transfer::Transfer& transfer, const Call& call) {
    switch (transfer.side) {
    case transfer::Side::none:
        break;
    case transfer::Side::reading:
        return failed(Failure::cannot_read, call.rom, transfer.error);
    case transfer::Side::writing:
        return failed(Failure::cannot_write, call.image, transfer.error);
    case transfer::Side::memory:
        return failed(Failure::no_memory, call.rom, transfer.error);
    }
    return {};
}

void warn_of_call(const Call& call) {
    if (!call.extra.empty()) {
        const std::size_t extra = call.extra.size();
        std::string words;
        std::string name(call.parameters.ProgramName);
        for (const char* word : call.extra) {
            if (!words.empty()) {
                words += ' ';
            }
            words += shell_word(word);
            name += ' ';
            name += word;
        }
        warn(program, "the " + std::to_string(extra) + " argument" + (extra == 1 ? "" : "s") +
                          " after the eleventh " + (extra == 1 ? "is" : "are") +
                          " ignored: " + words);
        warn(program,
             "a program name with spaces is one argument only when quoted, as " + shell_word(name));
    }
    const std::string_view name = call.parameters.ProgramName;
    if (name.size() > program_name_max) {
        const bool inside_character =
            (static_cast<unsigned char>(name[program_name_max]) & 0xC0) == 0x80;
        warn(program, "the program name is " + std::to_string(name.size()) +
                          " bytes long; only its first " + std::to_string(program_name_max) +
                          " are kept: " + shell_word(name.substr(0, program_name_max)) +
                          (inside_character ? ", and the cut falls inside a UTF-8 character" : ""));
    }
}

Result read_boot_area(file_system::File& file, std::span<std::uint8_t, boot_area_size> area,
                      file_system::Identity& identity) {
    std::size_t got = 0;
    file_system::Entry entry;
    Error error = file_system::describe(file, entry);
    if (!error.failed()) {
        error = file_system::read_up_to(file, area, got);
    }
    if (!error.failed()) {
        error = file_system::close(file);
    }
    if (error.failed()) {
        return failed(Failure::cannot_read, boot_area_file, error);
    }
    if (got < boot_area_size) {
        // A template shorter than the boot area leaves the rest of it zero.
        std::fill(area.begin() + static_cast<std::ptrdiff_t>(got), area.end(), std::uint8_t{0});
        warn(program, std::string(boot_area_file) + " has " + std::to_string(got) +
                          " bytes, fewer than the " + std::to_string(boot_area_size) +
                          " of a boot area; the other " + std::to_string(boot_area_size - got) +
                          " bytes of the boot area are zero");
    }
    identity = entry.identity;
    return {};
}

// The ROM read whole after the boot area's room, with room for the zeros that end its last
// block; rom_size counts its bytes.
Result read_whole_rom(const Call& call, file_system::File& rom, std::uint64_t size_guess,
                      Buffer& whole, std::size_t& rom_size) {
    const auto read =
        transfer::read_to_end(rom, whole, rom_data_offset, size_guess, block_size - 1);
    if (read.failed()) {
        return failed(read, call);
    }
    rom_size = static_cast<std::size_t>(read.bytes);
    if (const Error error = file_system::close(rom); error.failed()) {
        return failed(Failure::cannot_read, call.rom, error);
    }
    return {};
}

Result committed(OutputFile& image, const Call& call) {
    const Commit commit = image.commit();
    if (commit.error.failed()) {
        return failed(commit.refused ? Failure::cannot_create : Failure::cannot_write, call.image,
                      commit.error);
    }
    return {};
}

Result make_image(const Call& call) {
    file_system::File rom;
    if (const Error error = file_system::open_for_reading(call.rom, rom); error.failed()) {
        return failed(Failure::not_found, call.rom, error);
    }
    file_system::Entry rom_entry;
    if (const Error error = file_system::describe(rom, rom_entry); error.failed()) {
        return failed(Failure::cannot_read, call.rom, error);
    }
    file_system::File template_file;
    if (const Error error = file_system::open_for_reading(boot_area_file, template_file);
        error.failed()) {
        return failed(Failure::not_found, boot_area_file, error);
    }
    std::array<std::uint8_t, boot_area_size> boot_area;
    file_system::Identity template_identity;
    if (const Result read = read_boot_area(template_file, boot_area, template_identity); !read.ok) {
        return read;
    }
    write_boot_parameters(boot_area, call.parameters);

    const Input inputs[] = {
        {rom_entry.identity, "the image would go into its own ROM"},
        {template_identity, "the image would go into ipl.bin, which it is made from"},
    };
    // A ROM with a size is copied as it comes. A stream is read whole before anything is opened
    // to write, so that a ROM that cannot be read is told of first; and in place, nothing may
    // change before the whole ROM is read.
    const bool sized = rom_entry.kind == file_system::Kind::regular;
    Buffer whole;
    std::size_t rom_size = 0;
    if (!sized) {
        if (const Result read = read_whole_rom(call, rom, 0, whole, rom_size); !read.ok) {
            return read;
        }
    }
    OutputFile image;
    const std::uint64_t expected_size = !sized                          ? image_size(rom_size)
                                        : rom_entry.size < max_rom_size ? image_size(rom_entry.size)
                                                                        : 0;
    if (const Error error = image.open(call.image, inputs, expected_size); error.failed()) {
        return failed(Failure::cannot_create, call.image, error);
    }
    if (sized && image.writes_in_place()) {
        if (const Result read = read_whole_rom(call, rom, rom_entry.size, whole, rom_size);
            !read.ok) {
            return read;
        }
    }
    static constexpr std::array<std::uint8_t, block_size> zeros{};
    if (whole.capacity() != 0) {
        const auto bytes = whole.bytes().first(image_size(rom_size));
        std::copy(boot_area.begin(), boot_area.end(), bytes.begin());
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(rom_data_offset + rom_size),
                  bytes.end(), std::uint8_t{0});
        if (const Error error = image.write(bytes); error.failed()) {
            return failed(Failure::cannot_write, call.image, error);
        }
        return committed(image, call);
    }
    // The boot area, then the ROM as it comes, then the zeros that end the last block.
    if (const Error error = image.write(boot_area); error.failed()) {
        return failed(Failure::cannot_write, call.image, error);
    }
    const auto copied = image.write_from(rom, rom_entry.size);
    if (copied.failed()) {
        return failed(copied, call);
    }
    if (const Error error = file_system::close(rom); error.failed()) {
        return failed(Failure::cannot_read, call.rom, error);
    }
    const auto padding = (block_size - (rom_data_offset + copied.bytes) % block_size) % block_size;
    if (const Error error = image.write(std::span(zeros).first(padding)); error.failed()) {
        return failed(Failure::cannot_write, call.image, error);
    }
    return committed(image, call);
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

int run_quarlow(int argc, char** argv) {
    signals::prepare_process();
    // An image that goes to standard output holds the image and nothing else; the text goes
    // beside it, to standard error.
    const Stream messages = argc >= argument_count && file_system::is_standard_output(argv[2])
                                ? Stream::errors
                                : Stream::output;
    say(messages, title_line);
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        return EXIT_SUCCESS;
    }
    if (argc < argument_count) {
        say(Stream::output, usage_text);
        if (argc == 2 && asks_for_usage(argc, argv)) {
            say(Stream::output, help_text);
        }
        // A call that makes no image is no success, unless the usage was what it asked for.
        return asks_for_usage(argc, argv) ? EXIT_SUCCESS : EXIT_FAILURE;
    }
    const Call call = read_call(argc, argv);
    warn_of_call(call);
    const Result result = make_image(call);
    return result.ok
               ? EXIT_SUCCESS
               : report_failure(program, messages, result.failure, result.subject, result.reason);
}

} // namespace quarlow
