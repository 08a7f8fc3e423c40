#include "cli/run.hpp"

#include "cli/argument_values.hpp"
#include "cli/image_report.hpp"
#include "image/boot_parameters.hpp"
#include "system/console.hpp"
#include "system/file_system.hpp"
#include "system/image_buffer.hpp"
#include "system/output_file.hpp"
#include "system/signals.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#ifndef QUARLOW_VERSION
#define QUARLOW_VERSION "unknown"
#endif

namespace quarlow {

namespace {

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

// Room for a ROM whose size is not known before it is read; doubled as it fills.
constexpr std::size_t stream_chunk = std::size_t{1} << 20;
// The piece read and written at a time where the system does not copy the ROM itself.
constexpr std::size_t copy_chunk = std::size_t{128} << 10;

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

// How a step ended, and why where it failed.
struct Result {
    Outcome outcome = Outcome::ok;
    Error reason;
};

Result failed(Outcome outcome, const Error& reason) {
    return {outcome, reason};
}

void warn(const std::string& text) {
    say(Stream::errors, "quarlow: warning: " + text + "\n");
}

// The words of the arguments, quoted as a shell reads them back.
std::string shell_words(char** first, char** last) {
    std::string words;
    for (char** word = first; word != last; ++word) {
        if (!words.empty()) {
            words += ' ';
        }
        words += shell_word(*word);
    }
    return words;
}

void warn_of_arguments(int argc, char** argv) {
    if (argc > argument_count) {
        const int extra = argc - argument_count;
        warn("the " + std::to_string(extra) + " argument" + (extra == 1 ? "" : "s") +
             " after the eleventh " + (extra == 1 ? "is" : "are") +
             " ignored: " + shell_words(argv + argument_count, argv + argc));
        std::string name = argv[argument_count - 1];
        for (int i = argument_count; i < argc; ++i) {
            name += std::string(" ") + argv[i];
        }
        warn("a program name with spaces is one argument only when quoted, as " + shell_word(name));
    }
    const std::string_view name = argv[argument_count - 1];
    if (name.size() > program_name_max) {
        const bool inside_character =
            (static_cast<unsigned char>(name[program_name_max]) & 0xC0) == 0x80;
        warn("the program name is " + std::to_string(name.size()) + " bytes long; only its first " +
             std::to_string(program_name_max) +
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
        return failed(Outcome::cannot_read_boot_area, error);
    }
    if (got < boot_area_size) {
        // A template shorter than the boot area leaves the rest of it zero.
        std::fill(area.begin() + static_cast<std::ptrdiff_t>(got), area.end(), std::uint8_t{0});
        warn(std::string(boot_area_file) + " has " + std::to_string(got) +
             " bytes, fewer than the " + std::to_string(boot_area_size) +
             " of a boot area; the other " + std::to_string(boot_area_size - got) +
             " bytes of the boot area are zero");
    }
    identity = entry.identity;
    return {};
}

// Reads the whole ROM to its end into a buffer after the boot area; its size, where it has
// one, is the first guess of its length. rom_size counts its bytes.
Result read_rom(file_system::File& rom, const file_system::Entry& entry, ImageBuffer& buffer,
                std::size_t& rom_size) {
    const bool sized = entry.kind == file_system::Kind::regular;
    if (sized && entry.size >= max_rom_size) {
        return failed(Outcome::no_memory, Error{ENOMEM});
    }
    // Room for one byte more than the guess, so that its end shows in a short read.
    if (!buffer.allocate(
            image_size((sized ? static_cast<std::size_t>(entry.size) : stream_chunk) + 1))) {
        return failed(Outcome::no_memory, Error{ENOMEM});
    }
    rom_size = 0;
    for (;;) {
        std::size_t got = 0;
        const auto room = buffer.bytes().subspan(rom_data_offset + rom_size);
        if (const Error error = file_system::read_up_to(rom, room, got); error.failed()) {
            return failed(Outcome::cannot_read_rom, error);
        }
        rom_size += got;
        if (got < room.size()) {
            break;
        }
        if (buffer.capacity() > SIZE_MAX / 2 ||
            !buffer.grow(buffer.capacity() * 2, rom_data_offset + rom_size)) {
            return failed(Outcome::no_memory, Error{ENOMEM});
        }
    }
    if (const Error error = file_system::close(rom); error.failed()) {
        return failed(Outcome::cannot_read_rom, error);
    }
    // Room for the zeros that end the last block.
    if (!buffer.grow(image_size(rom_size), rom_data_offset + rom_size)) {
        return failed(Outcome::no_memory, Error{ENOMEM});
    }
    return {};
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

// The image in a new file: the boot area, then the ROM, copied by the system where it can and
// read and written a piece at a time where it cannot, then the zeros that end the last block.
Result copy_image(OutputFile& image, file_system::File& rom, std::uint64_t size_guess,
                  std::span<const std::uint8_t, boot_area_size> boot_area) {
    if (const Error error = image.write(boot_area); error.failed()) {
        return failed(Outcome::cannot_write, error);
    }
    // As much as the ROM's size says, then on to the end the system sees.
    std::uint64_t rom_size = 0;
    for (;;) {
        const std::uint64_t wanted = rom_size < size_guess ? size_guess - rom_size : SIZE_MAX;
        std::uint64_t copied = 0;
        // Any refusal only means the rest is read and written instead, which tells which side
        // failed.
        if (file_system::copy_some(rom, image.file(), wanted, copied).failed() || copied == 0) {
            break;
        }
        rom_size += copied;
        if (copied == wanted) {
            break;
        }
    }
    // Where the system's copy ended is not yet the ROM's end: a file may be longer than its size
    // says. A small first piece shows the end without more memory.
    std::array<std::uint8_t, block_size> first_piece;
    std::span<std::uint8_t> piece = first_piece;
    ImageBuffer chunk;
    for (;;) {
        std::size_t got = 0;
        if (const Error error = file_system::read_up_to(rom, piece, got); error.failed()) {
            return failed(Outcome::cannot_read_rom, error);
        }
        if (const Error error = image.write(piece.first(got)); error.failed()) {
            return failed(Outcome::cannot_write, error);
        }
        rom_size += got;
        if (got < piece.size()) {
            break;
        }
        if (chunk.capacity() == 0) {
            if (!chunk.allocate(copy_chunk)) {
                return failed(Outcome::no_memory, Error{ENOMEM});
            }
            piece = chunk.bytes();
        }
    }
    if (const Error error = file_system::close(rom); error.failed()) {
        return failed(Outcome::cannot_read_rom, error);
    }
    static constexpr std::array<std::uint8_t, block_size> zeros{};
    const auto padding = (block_size - (rom_data_offset + rom_size) % block_size) % block_size;
    if (const Error error = image.write(std::span(zeros).first(padding)); error.failed()) {
        return failed(Outcome::cannot_write, error);
    }
    if (const Error error = image.commit(); error.failed()) {
        return failed(Outcome::cannot_write, error);
    }
    return {};
}

Result make_image(char** argv) {
    file_system::File rom;
    if (const Error error = file_system::open_for_reading(argv[1], rom); error.failed()) {
        return failed(Outcome::rom_not_found, error);
    }
    file_system::Entry rom_entry;
    if (const Error error = file_system::describe(rom, rom_entry); error.failed()) {
        return failed(Outcome::cannot_read_rom, error);
    }
    file_system::File template_file;
    if (const Error error = file_system::open_for_reading(boot_area_file, template_file);
        error.failed()) {
        return failed(Outcome::boot_area_not_found, error);
    }
    std::array<std::uint8_t, boot_area_size> boot_area;
    file_system::Identity template_identity;
    if (const Result read = read_boot_area(template_file, boot_area, template_identity);
        read.outcome != Outcome::ok) {
        return read;
    }
    write_boot_parameters(boot_area, boot_parameters(argv));

    const Input inputs[] = {
        {rom_entry.identity, "the image would go into its own ROM"},
        {template_identity, "the image would go into ipl.bin, which it is made from"},
    };
    OutputFile image;
    Error opened;
    const bool regular = rom_entry.kind == file_system::Kind::regular;
    if (regular) {
        opened = image.open(argv[2], inputs);
        if (!opened.failed() && image.is_new_file()) {
            return copy_image(image, rom, rom_entry.size, boot_area);
        }
    }
    // Otherwise the image is made whole in memory first. In place, nothing may change before
    // the whole ROM is read, a ROM that cannot be read is told of before a destination that
    // cannot be made, and a stream is read whole before anything is opened to write.
    ImageBuffer buffer;
    std::size_t rom_size = 0;
    if (const Result read = read_rom(rom, rom_entry, buffer, rom_size);
        read.outcome != Outcome::ok) {
        return read;
    }
    if (!regular) {
        opened = image.open(argv[2], inputs);
    }
    if (opened.failed()) {
        return failed(Outcome::cannot_create, opened);
    }
    const auto bytes = buffer.bytes().first(image_size(rom_size));
    std::copy(boot_area.begin(), boot_area.end(), bytes.begin());
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(rom_data_offset + rom_size), bytes.end(),
              std::uint8_t{0});
    if (const Error error = image.finish(bytes); error.failed()) {
        return failed(Outcome::cannot_write, error);
    }
    return {};
}

// The failure line on the messages' stream, as the tool has always printed it, and the reason
// on standard error.
int report(const Result& result, char** argv, Stream messages) {
    const char* subject = argv[1];
    std::string line;
    switch (result.outcome) {
    case Outcome::ok:
        return EXIT_SUCCESS;
    case Outcome::rom_not_found:
        line = std::string(argv[1]) + " not found\n";
        break;
    case Outcome::boot_area_not_found:
        subject = boot_area_file;
        line = std::string(boot_area_file) + " not found\n";
        break;
    case Outcome::cannot_create:
        subject = argv[2];
        line = std::string("can't create ") + argv[2] + "\n";
        break;
    case Outcome::cannot_read_rom:
        line = std::string("can't read ") + argv[1] + "\n";
        break;
    case Outcome::cannot_read_boot_area:
        subject = boot_area_file;
        line = std::string("can't read ") + boot_area_file + "\n";
        break;
    case Outcome::cannot_write:
        subject = argv[2];
        line = std::string("can't write ") + argv[2] + "\n";
        break;
    case Outcome::no_memory:
        line = std::string("not enough memory for ") + argv[1] + "\n";
        break;
    }
    say(messages, line);
    say_reason("quarlow", subject, result.reason);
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
    warn_of_arguments(argc, argv);
    return report(make_image(argv), argv, messages);
}

} // namespace quarlow
