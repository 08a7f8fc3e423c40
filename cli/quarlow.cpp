#include "cli/quarlow.hpp"

#include "cli/argument_values.hpp"
#include "cli/diagnostics.hpp"
#include "cli/shell_word.hpp"
#include "cli/version.hpp"
#include "image/boot_checks.hpp"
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
    "Options, before the eleven arguments:\n"
    "  --strict     end with status 1 before writing anything where there is a warning\n"
    "  --ipl FILE   take the boot-area template from FILE instead of ipl.bin\n"
    "  --quiet      no title line\n"
    "  --           the end of the options, for a ROM whose name begins with -\n"
    "  --help, -h   this text\n"
    "  --version    the title line and an empty line\n"
    "\n"
    "quarlow-info IMAGE reads an image back and prints the command that makes it again.\n"
    "More in man quarlow.\n";
constexpr const char* default_boot_area_file = "ipl.bin";
constexpr std::size_t argument_count = 11;

struct Options {
    bool strict = false;
    bool quiet = false;
    const char* boot_area_file = default_boot_area_file;
};

// What the call asks for, read once.
struct Call {
    Options options;
    std::span<char*> arguments; // the eleven, then any after them
    const char* rom = nullptr;
    const char* image = nullptr;
    BootParameters parameters;
    std::span<char*> extra;        // the words after the eleventh, which are ignored
    const char* refused = nullptr; // an option that is not one, or lacks its value
    const char* refusal = nullptr; // and why
    std::string template_refusal;  // why the image may not go into the boot-area template
};

// The options, then the arguments; no image where fewer than eleven follow.
Call read_call(int argc, char** argv) {
    Call call;
    int at = 1;
    for (; at < argc; ++at) {
        const std::string_view word = argv[at];
        if (word.size() < 2 || word.front() != '-') {
            break;
        }
        if (word == "--") {
            ++at;
            break;
        }
        if (word == "--strict") {
            call.options.strict = true;
        } else if (word == "--quiet") {
            call.options.quiet = true;
        } else if (word == "--ipl" && at + 1 < argc) {
            call.options.boot_area_file = argv[++at];
        } else {
            call.refused = argv[at];
            call.refusal = word == "--ipl" ? "the option needs a file" : "no such option";
            return call;
        }
    }
    if (static_cast<std::size_t>(argc - at) < argument_count) {
        return call;
    }
    call.arguments = std::span<char*>(argv + at, argv + argc);
    const auto words = call.arguments;
    call.rom = words[0];
    call.image = words[1];
    BootParameters& p = call.parameters;
    p.BlockToLoad = parse_decimal_byte(words[2]);
    p.LoadAddress = static_cast<std::uint16_t>(parse_hex_value(words[3]));
    p.StartAddress = static_cast<std::uint16_t>(parse_hex_value(words[4]));
    p.MPR2 = parse_decimal_byte(words[5]);
    p.MPR3 = parse_decimal_byte(words[6]);
    p.MPR4 = parse_decimal_byte(words[7]);
    p.MPR5 = parse_decimal_byte(words[8]);
    p.MPR6 = parse_decimal_byte(words[9]);
    p.ProgramName = words[10];
    call.extra = words.subspan(argument_count);
    call.template_refusal = "the image would go into " + std::string(call.options.boot_area_file) +
                            ", which it is made from";
    return call;
}

// The warnings of a run, each said as it is found; the strict mode counts them.
struct Warnings {
    std::size_t count = 0;

    void add(const std::string& text) {
        if (!text.empty()) {
            warn(program, text);
            ++count;
        }
    }
};

// How a run ended, and what failed and why where it did.
struct Result {
    bool ok = true;
    Failure failure = Failure::not_found;
    const char* subject = nullptr;
    Error reason;
    bool stopped = false; // by the strict mode, before anything was written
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

// The labels of the usage text for the numbers, the third argument to the tenth.
constexpr const char* number_labels[] = {
    "BlockToLoad", "LoadAddressHex", "StartAddressHex", "MPR2", "MPR3", "MPR4", "MPR5", "MPR6"};

void warn_of_call(const Call& call, Warnings& warnings) {
    for (std::size_t i = 0; i < std::size(number_labels); ++i) {
        const char* text = call.arguments[2 + i];
        warnings.add(i == 1 || i == 2 ? check_hex_text(number_labels[i], text)
                                      : check_decimal_text(number_labels[i], text));
    }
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
        warnings.add("the " + std::to_string(extra) + " argument" + (extra == 1 ? "" : "s") +
                     " after the eleventh " + (extra == 1 ? "is" : "are") + " ignored: " + words);
        warnings.add("a program name with spaces is one argument only when quoted, as " +
                     shell_word(name));
    }
    const std::string_view name = call.parameters.ProgramName;
    if (name.size() > program_name_max) {
        const bool inside_character =
            (static_cast<unsigned char>(name[program_name_max]) & 0xC0) == 0x80;
        warnings.add("the program name is " + std::to_string(name.size()) +
                     " bytes long; only its first " + std::to_string(program_name_max) +
                     " are kept: " + shell_word(name.substr(0, program_name_max)) +
                     (inside_character ? ", and the cut falls inside a UTF-8 character" : ""));
    }
}

Result read_boot_area(const char* boot_area_file, file_system::File& file,
                      std::span<std::uint8_t, boot_area_size> area, file_system::Identity& identity,
                      Warnings& warnings) {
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
        warnings.add(std::string(boot_area_file) + " has " + std::to_string(got) +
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

// The two inputs of an image: the ROM, open, and the boot area read from the template with the
// parameters written into it.
struct Inputs {
    file_system::File rom;
    file_system::Entry rom_entry;
    std::array<std::uint8_t, boot_area_size> boot_area;
    file_system::Identity template_identity;
};

Result read_inputs(const Call& call, Inputs& inputs, Warnings& warnings) {
    const char* boot_area_file = call.options.boot_area_file;
    if (const Error error = file_system::open_for_reading(call.rom, inputs.rom); error.failed()) {
        return failed(Failure::not_found, call.rom, error);
    }
    if (const Error error = file_system::describe(inputs.rom, inputs.rom_entry); error.failed()) {
        return failed(Failure::cannot_read, call.rom, error);
    }
    file_system::File template_file;
    if (const Error error = file_system::open_for_reading(boot_area_file, template_file);
        error.failed()) {
        return failed(Failure::not_found, boot_area_file, error);
    }
    if (const Result read = read_boot_area(boot_area_file, template_file, inputs.boot_area,
                                           inputs.template_identity, warnings);
        !read.ok) {
        return read;
    }
    write_boot_parameters(inputs.boot_area, call.parameters);
    return {};
}

// The image whole from memory: the boot area, the ROM read after its room, zeros to the end of
// the last block.
Result write_whole(OutputFile& image, const Call& call, const Inputs& inputs, Buffer& whole,
                   std::size_t rom_size) {
    const auto bytes = whole.bytes().first(image_size(rom_size));
    std::copy(inputs.boot_area.begin(), inputs.boot_area.end(), bytes.begin());
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(rom_data_offset + rom_size), bytes.end(),
              std::uint8_t{0});
    if (const Error error = image.write(bytes); error.failed()) {
        return failed(Failure::cannot_write, call.image, error);
    }
    return committed(image, call);
}

// The boot area, then the ROM as it comes, then the zeros that end the last block.
Result write_streamed(OutputFile& image, const Call& call, Inputs& inputs) {
    static constexpr std::array<std::uint8_t, block_size> zeros{};
    if (const Error error = image.write(inputs.boot_area); error.failed()) {
        return failed(Failure::cannot_write, call.image, error);
    }
    const auto copied = image.write_from(inputs.rom, inputs.rom_entry.size);
    if (copied.failed()) {
        return failed(copied, call);
    }
    if (const Error error = file_system::close(inputs.rom); error.failed()) {
        return failed(Failure::cannot_read, call.rom, error);
    }
    const auto padding = (block_size - (rom_data_offset + copied.bytes) % block_size) % block_size;
    if (const Error error = image.write(std::span(zeros).first(padding)); error.failed()) {
        return failed(Failure::cannot_write, call.image, error);
    }
    return committed(image, call);
}

Result make_image(const Call& call, Warnings& warnings) {
    Inputs inputs;
    if (const Result read = read_inputs(call, inputs, warnings); !read.ok) {
        return read;
    }
    // A ROM with a size is copied as it comes. A stream, and a file that says it is empty (as
    // those in /proc do), is read whole before anything is opened to write, so that its size is
    // known to the warnings and a ROM that cannot be read is told of first; and in place,
    // nothing may change before the whole ROM is read.
    const file_system::Entry& rom = inputs.rom_entry;
    const bool sized = rom.kind == file_system::Kind::regular && rom.size > 0;
    Buffer whole;
    std::size_t rom_size = 0;
    if (!sized) {
        if (const Result read = read_whole_rom(call, inputs.rom, 0, whole, rom_size); !read.ok) {
            return read;
        }
    }
    const std::uint64_t expected_size = !sized                    ? image_size(rom_size)
                                        : rom.size < max_rom_size ? image_size(rom.size)
                                                                  : 0;
    for (const auto& warning : boot_warnings(inputs.boot_area, expected_size)) {
        warnings.add(warning);
    }
    if (call.options.strict && warnings.count > 0) {
        return {false, Failure::not_found, nullptr, {}, true};
    }
    const Input refused[] = {
        {rom.identity, "the image would go into its own ROM"},
        {inputs.template_identity, call.template_refusal.c_str()},
    };
    OutputFile image;
    if (const Error error = image.open(call.image, refused, expected_size); error.failed()) {
        return failed(Failure::cannot_create, call.image, error);
    }
    if (sized && image.writes_in_place()) {
        if (const Result read = read_whole_rom(call, inputs.rom, rom.size, whole, rom_size);
            !read.ok) {
            return read;
        }
    }
    return whole.capacity() != 0 ? write_whole(image, call, inputs, whole, rom_size)
                                 : write_streamed(image, call, inputs);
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
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        say(Stream::output, title_line);
        return EXIT_SUCCESS;
    }
    const Call call = asks_for_usage(argc, argv) ? Call{} : read_call(argc, argv);
    // An image that goes to standard output holds the image and nothing else; the text goes
    // beside it, to standard error.
    const Stream messages = call.image != nullptr && file_system::is_standard_output(call.image)
                                ? Stream::errors
                                : Stream::output;
    if (!call.options.quiet) {
        say(messages, title_line);
    }
    if (call.image == nullptr) {
        say(Stream::output, usage_text);
        if (argc == 2 && asks_for_usage(argc, argv)) {
            say(Stream::output, help_text);
        }
        if (call.refused != nullptr) {
            say_reason(program, call.refused, own_reason(call.refusal));
        }
        // A call that makes no image is no success, unless the usage was what it asked for.
        return asks_for_usage(argc, argv) ? EXIT_SUCCESS : EXIT_FAILURE;
    }
    Warnings warnings;
    warn_of_call(call, warnings);
    const Result result = make_image(call, warnings);
    if (result.stopped) {
        say(Stream::errors, "quarlow: the strict mode stopped the run at " +
                                std::to_string(warnings.count) + " warning" +
                                (warnings.count == 1 ? "" : "s") + "; nothing was written\n");
        return EXIT_FAILURE;
    }
    return result.ok
               ? EXIT_SUCCESS
               : report_failure(program, messages, result.failure, result.subject, result.reason);
}

} // namespace quarlow
