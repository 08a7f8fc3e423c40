/*
 * Describes a disc image from its size and boot area, as labelled lines or as one JSON object, and
 * gives the command that would make the image again. report_image reads the boot record once, then
 * collects the warnings and the reasons against rebuilding, and both forms are written from those
 * same results. An empty list of reasons is what marks an image as rebuildable. The report is
 * built in memory and returned, so printing it is left to the caller.
 */
#include "cli/image_report.hpp"

#include "cli/shell_word.hpp"
#include "cli/utf8.hpp"

#include "image/boot_checks.hpp"
#include "image/layout.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace quarlow {

namespace {

// The longest label in use, StartAddress, has 12 characters, which leaves two spaces before its
// value. A label of 14 or more would not be cut but would touch the value.
constexpr int label_width = 14;

// Longer results are cut at 255 characters, so text of open length, such as paths and program
// names, is joined as std::string outside this function. The values go through C varargs: they
// must match the pattern's conversions, and a std::string has to be passed as c_str().
std::string format(const char* pattern, auto... values) {
    char text[256]; // room for the longest line this report makes
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

void add_line(std::string& out, std::string_view label, const std::string& value) {
    // The precision bounds the read to the label's own length, since a string_view need not end in
    // a zero.
    out += format("%-*.*s", label_width, static_cast<int>(label.size()), label.data());
    out += value;
    out += '\n';
}

// The bytes between double quotes: printable ASCII and valid UTF-8 as they are, a double quote
// as \" and a backslash as \\, any other byte as \xNN.
std::string quoted(std::string_view bytes) {
    std::string text = "\"";
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = printable_character(bytes, i);
        // Quotes and backslashes are tested first because they are printable too, and the next
        // branch would copy them without their backslash.
        if (bytes[i] == '"' || bytes[i] == '\\') {
            text += '\\';
            text += bytes[i];
            ++i;
        } else if (length > 0) {
            text.append(bytes.substr(i, length));
            i += length;
        } else {
            // Without the cast, a signed char such as 0xFF would be extended to an int and print
            // as ffffffff.
            text += format("\\x%02x", static_cast<unsigned char>(bytes[i]));
            ++i;
        }
    }
    return text + "\"";
}

// The bytes as a JSON string: valid UTF-8 as it is, each byte that is no UTF-8 as U+FFFD.
std::string json_string(std::string_view bytes) {
    std::string text = "\"";
    for (std::size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = printable_character(bytes, i);
        // JSON needs these two escaped, so they must be caught before the branch that copies
        // printable characters.
        if (byte == '"' || byte == '\\') {
            text += '\\';
            text += bytes[i];
            ++i;
        } else if (length > 0) {
            text.append(bytes.substr(i, length));
            i += length;
        } else if (byte < 0x80) {
            text += format("\\u%04x", byte);
            ++i;
        } else {
            // A C1 control character is valid UTF-8 too, and goes escaped.
            const std::size_t control =
                byte == 0xC2 && i + 1 < bytes.size() &&
                        (static_cast<unsigned char>(bytes[i + 1]) & 0xE0) == 0x80
                    ? 2
                    : 0;
            text += control != 0 ? format("\\u%04x", static_cast<unsigned char>(bytes[i + 1]))
                                 : std::string("\xEF\xBF\xBD");
            // A bad byte is passed over alone, so a valid character right after it is still read
            // whole.
            i += control != 0 ? control : 1;
        }
    }
    return text + "\"";
}

std::string plural(std::uint64_t count, const char* one, const char* many) {
    return format("%llu %s", static_cast<unsigned long long>(count), count == 1 ? one : many);
}

// The size is split into whole blocks and a remainder; a size of three blocks and 5 bytes reads as
// 3 whole blocks and a short one of 5.
std::string size_line(std::uint64_t size) {
    const std::uint64_t whole = size / block_size;
    const std::uint64_t rest = size % block_size;
    std::string text = plural(size, "byte", "bytes") + ", " +
                       plural(whole, "whole block", "whole blocks") +
                       format(" of %zu bytes", block_size);
    if (rest != 0) {
        text += format(" and a short one of %llu", static_cast<unsigned long long>(rest));
    }
    return text;
}

std::string loaded_blocks(const BootRecord& record) {
    const unsigned count = record.Parameters.BlockToLoad;
    std::string text = format("%u", count);
    // Zero has to leave here, because the last block is worked out as first + count - 1 and would
    // come before the first.
    if (count == 0) {
        return text + ": no block";
    }
    // With FirstBlock 2 and a count of 16 the last block is 17. The sum is made in 64 bits so that
    // a large FirstBlock can't wrap it.
    const std::uint64_t last = std::uint64_t{record.FirstBlock} + count - 1;
    text += count == 1 ? format(": block %u", record.FirstBlock)
                       : format(": blocks %u to %llu", record.FirstBlock,
                                static_cast<unsigned long long>(last));
    return text + format(", %llu bytes", static_cast<unsigned long long>(count * block_size));
}

// The value is an offset from first_cd_ram_bank: 3 means the third bank after that one. Values
// above highest_mpr_value are shown without a bank number.
std::string bank(std::uint8_t value) {
    if (value > highest_mpr_value) {
        return format("%u: no CD-ROM RAM bank", value);
    }
    return format("%u: bank $%02X", value, first_cd_ram_bank + value);
}

// One bit of the mode byte with words for both states, since a clear bit says something too.
struct ModeBit {
    std::uint8_t bit;
    const char* when_set;
    const char* when_clear;
};

// add_mode_lines looks entries up by equality with a single shifted bit, so an entry with two bits
// set would never be found. The order here doesn't affect the report, which goes from bit 0 to bit
// 7.
constexpr ModeBit mode_bits[] = {
    {mode_loads_opening_picture, "opening picture loaded", "no opening picture"},
    {mode_loads_opening_sound, "opening sound loaded", "no opening sound"},
    {mode_background_display_off, "background display off", "background display on"},
    {mode_sound_not_played, "sound not played", "sound played"},
    {mode_sound_repeated, "sound repeated", "sound not repeated"},
};

void add_mode_lines(std::string& out, std::uint8_t mode) {
    add_line(out, "ModeByte", format("0x%02X", mode));
    for (int i = 0; i < 8; ++i) {
        const auto bit = static_cast<std::uint8_t>(1u << i);
        const auto meaning = std::ranges::find(mode_bits, bit, &ModeBit::bit);
        const bool set = (mode & bit) != 0;
        if (meaning != std::end(mode_bits)) {
            // Bits in the table get a line whether set or clear; the others are shown only when
            // set, so that a clear bit of no known meaning adds no noise.
            add_line(out, format("  bit %d", i),
                     format("%d: %s", set, set ? meaning->when_set : meaning->when_clear));
        } else if (set) {
            add_line(out, format("  bit %d", i), "1: of no known meaning");
        }
    }
}

// Both the bytes 14-31 lines and not_rebuildable rely on this test, so the report can't call these
// bytes zero and also name them as an obstacle. A new field in this range must be added here.
bool opening_is_zero(const BootRecord& record) {
    return record.OpeningPictureBlock == 0 && record.OpeningPictureLength == 0 &&
           record.OpeningPictureAddress == 0 && record.OpeningSoundBlock == 0 &&
           record.OpeningSoundLength == 0 && record.OpeningSoundRate == 0 &&
           std::ranges::all_of(record.Reserved, [](std::uint8_t b) { return b == 0; });
}

void add_opening_lines(std::string& out, const BootRecord& record) {
    if (opening_is_zero(record)) {
        add_line(out, "bytes 14-31", "zero");
        return;
    }
    add_line(out, "bytes 14-31", "in use:");
    add_line(out, "  picture",
             format("block %u, %u blocks, to video memory address 0x%04X",
                    record.OpeningPictureBlock, record.OpeningPictureLength,
                    record.OpeningPictureAddress));
    add_line(out, "  sound",
             format("block %u, %u blocks, sampling rate %u", record.OpeningSoundBlock,
                    record.OpeningSoundLength, record.OpeningSoundRate));
    std::string reserved;
    for (const auto b : record.Reserved) {
        // The first byte takes the pattern without a leading space, giving text such as 00 1F.
        reserved += format(reserved.empty() ? "%02X" : " %02X", b);
    }
    add_line(out, "  reserved", reserved);
}

// Whether the name field is what this tool writes: the name's bytes, then zeros.
bool name_field_is_plain(const BootRecord& record) {
    // The name must be no longer than the field, or this iterator would pass its end. A name that
    // fills the field leaves an empty range, for which all_of holds.
    const auto name_end = record.NameField.begin() +
                          static_cast<std::ptrdiff_t>(record.Parameters.ProgramName.size());
    return std::all_of(name_end, record.NameField.end(), [](std::uint8_t b) { return b == 0; });
}

// What stops quarlow from making this image again byte for byte with a command of one line.
std::vector<std::string> not_rebuildable(std::uint64_t size, const BootRecord& record) {
    // The tests don't exclude each other, so an image with several obstacles gets all of them
    // listed.
    std::vector<std::string> why;
    // The command has no argument for FirstBlock or ModeByte, so an image with other values than
    // the constants can't be described by one.
    if (record.FirstBlock != first_block) {
        why.push_back(format("FirstBlock is %u, not %u", record.FirstBlock, first_block));
    }
    if (record.ModeByte != mode_byte) {
        why.push_back(format("ModeByte is 0x%02X, not 0x%02X", record.ModeByte, mode_byte));
    }
    if (!opening_is_zero(record)) {
        why.push_back("bytes 14 to 31 of the boot parameter block are not zero");
    }
    if (!name_field_is_plain(record)) {
        why.push_back("the name field holds more than a name and zeros");
    }
    if (size % block_size != 0) {
        why.push_back("its last block is short, and quarlow fills the last block with zeros");
    }
    if (record.Parameters.ProgramName.ends_with('\n')) {
        why.push_back("its name ends in a line feed, which no command of one line gives");
    }
    return why;
}

// A name for the rebuilt image that is never the one it was read from, so that the command,
// pasted where it was printed, cannot overwrite that.
std::string rebuilt_name(std::string_view path) {
    // Without a separator find_last_of gives npos, and adding 1 wraps it to 0, which keeps the
    // whole path as the name. For out/rebuilt.iso the name matches and the result is
    // rebuilt-again.iso.
    const auto name = path.substr(path.find_last_of("/\\") + 1);
    return name == "rebuilt.iso" ? "rebuilt-again.iso" : "rebuilt.iso";
}

std::string rebuild_command(std::string_view path, const BootRecord& record) {
    const auto& p = record.Parameters;
    // These are the command's arguments in order. The two addresses are written in hexadecimal
    // without a prefix and the other numbers in decimal, as the argument parsers read them: a
    // LoadAddress of 0x4000 becomes 4000.
    const std::string words[] = {"rom.raw",
                                 rebuilt_name(path),
                                 format("%u", p.BlockToLoad),
                                 format("%04X", p.LoadAddress),
                                 format("%04X", p.StartAddress),
                                 format("%u", p.MPR2),
                                 format("%u", p.MPR3),
                                 format("%u", p.MPR4),
                                 format("%u", p.MPR5),
                                 format("%u", p.MPR6),
                                 std::string(p.ProgramName)};
    std::string command = "quarlow";
    for (const auto& word : words) {
        command += ' ';
        // Each word goes through shell_word, which matters most for the program name, as it comes
        // from the image and can hold spaces or quotes.
        command += shell_word(word);
    }
    return command;
}

std::string json_list(const std::vector<std::string>& items) {
    std::string text = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The comma goes before each item but the first, as JSON allows none after the last; an
        // empty list gives [].
        text += (i == 0 ? "" : ", ") + json_string(items[i]);
    }
    return text + "]";
}

std::string hex_bytes(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (const auto b : bytes) {
        // Two digits for each byte, zeros included, so byte n of the field is found at character
        // 2n.
        text += format("%02x", b);
    }
    return text;
}

// The report as one JSON object; its keys are those the manual page lists.
std::string json_report(const ImageSource& source, std::uint64_t size, const BootRecord& record,
                        const std::vector<std::string>& warnings,
                        const std::vector<std::string>& why) {
    const auto& p = record.Parameters;
    // Each of these lines ends in a comma, so a number can't be the last member of the object.
    // Keys are written without escaping and must be plain text.
    const auto number = [](std::string_view key, std::uint64_t value) {
        return format("  \"%.*s\": %llu,\n", static_cast<int>(key.size()), key.data(),
                      static_cast<unsigned long long>(value));
    };
    std::string out = "{\n  \"image\": " + json_string(source.path) + ",\n";
    if (source.track) {
        out +=
            "  \"track\": {\"file\": " + json_string(source.track->file) +
            format(", \"number\": %u, ", source.track->number) +
            "\"mode\": " + json_string(source.track->mode) +
            format(", \"offset\": %llu},\n", static_cast<unsigned long long>(source.track->offset));
    } else {
        // The key is present without a track too, so a reader finds the same top-level keys in
        // each report.
        out += "  \"track\": null,\n";
    }
    // blocks counts whole blocks only; a short last block shows up as a nonzero short_block.
    out += number("size", size) + number("blocks", size / block_size) +
           number("short_block", size % block_size) + number("FirstBlock", record.FirstBlock) +
           number("BlockToLoad", p.BlockToLoad) + number("LoadAddress", p.LoadAddress) +
           number("StartAddress", p.StartAddress) + number("MPR2", p.MPR2) +
           number("MPR3", p.MPR3) + number("MPR4", p.MPR4) + number("MPR5", p.MPR5) +
           number("MPR6", p.MPR6) + number("ModeByte", record.ModeByte) +
           number("OpeningPictureBlock", record.OpeningPictureBlock) +
           number("OpeningPictureLength", record.OpeningPictureLength) +
           number("OpeningPictureAddress", record.OpeningPictureAddress) +
           number("OpeningSoundBlock", record.OpeningSoundBlock) +
           number("OpeningSoundLength", record.OpeningSoundLength) +
           number("OpeningSoundRate", record.OpeningSoundRate);
    out += "  \"Reserved\": \"" + hex_bytes(record.Reserved) + "\",\n";
    out += "  \"ProgramName\": " + json_string(p.ProgramName) + ",\n";
    // ProgramName can lose bytes that are no UTF-8 to U+FFFD, while the hexadecimal form here
    // keeps the field exact.
    out += "  \"NameField\": \"" + hex_bytes(record.NameField) + "\",\n";
    out += "  \"warnings\": " + json_list(warnings) + ",\n";
    out += std::string("  \"rebuildable\": ") + (why.empty() ? "true" : "false") + ",\n";
    out += "  \"not_rebuildable\": " + json_list(why) + ",\n";
    // The last member, so no comma follows. It is null exactly when rebuildable is false.
    out += "  \"rebuild\": " +
           (why.empty() ? json_string(rebuild_command(source.path, record)) : "null") + "\n}\n";
    return out;
}

} // namespace

// The span's fixed extent means the caller must already hold a full boot area; a shorter image has
// to be turned away before this call.
ImageReport report_image(const ImageSource& source, std::uint64_t size,
                         std::span<const std::uint8_t, boot_area_size> boot_area,
                         ReportFormat report_format) {
    const BootRecord record = read_boot_parameters(boot_area);
    const auto warnings = boot_warnings(boot_area, size);
    const auto why = not_rebuildable(size, record);
    ImageReport report;
    // Set before the formats part, so a caller learns of warnings the same way from either one.
    report.warned = !warnings.empty();
    if (report_format == ReportFormat::json) {
        report.text = json_report(source, size, record, warnings, why);
        return report;
    }
    std::string& out = report.text;
    const auto& p = record.Parameters;
    add_line(out, "image", std::string(source.path));
    if (source.track) {
        add_line(
            out, "data track",
            format("%u, %s, in ", source.track->number, source.track->mode.c_str()) +
                quoted(source.track->file) +
                format(" from byte %llu", static_cast<unsigned long long>(source.track->offset)));
    }
    add_line(out, "size", size_line(size));
    add_line(out, "FirstBlock", format("%u", record.FirstBlock));
    add_line(out, "BlockToLoad", loaded_blocks(record));
    add_line(out, "LoadAddress", format("0x%04X", p.LoadAddress));
    add_line(out, "StartAddress", format("0x%04X", p.StartAddress));
    add_line(out, "MPR2", bank(p.MPR2));
    add_line(out, "MPR3", bank(p.MPR3));
    add_line(out, "MPR4", bank(p.MPR4));
    add_line(out, "MPR5", bank(p.MPR5));
    add_line(out, "MPR6", bank(p.MPR6));
    add_mode_lines(out, record.ModeByte);
    add_opening_lines(out, record);
    add_line(out, "ProgramName", quoted(p.ProgramName));
    // The whole field is shown only when it holds something the name line would hide, such as
    // bytes after a zero.
    if (!name_field_is_plain(record)) {
        const std::string_view field(reinterpret_cast<const char*>(record.NameField.data()),
                                     record.NameField.size());
        add_line(out, "name field", quoted(field));
    }
    for (const auto& warning : warnings) {
        out += "warning: " + warning + "\n";
    }
    // The 4096 in these words is fixed text and has to agree with boot_area_size. The command
    // itself doesn't name ipl.bin, so the words tell the user to have it ready.
    if (why.empty()) {
        out += source.track ? "to rebuild its data track, with ipl.bin the track's first 4096 "
                              "bytes and rom.raw the rest:\n"
                            : "to rebuild it, with ipl.bin its first 4096 bytes and rom.raw the "
                              "rest:\n";
        out += rebuild_command(source.path, record) + "\n";
    } else {
        out += "no quarlow command rebuilds this image:";
        for (std::size_t i = 0; i < why.size(); ++i) {
            // The reasons run on in one sentence, parted by semicolons, so each is worded as a
            // clause without a full stop.
            out += (i == 0 ? " " : "; ") + why[i];
        }
        out += ".\n";
    }
    return report;
}

} // namespace quarlow
