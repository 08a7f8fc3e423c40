#include "cli/image_report.hpp"

#include "cli/shell_word.hpp"

#include "image/boot_checks.hpp"
#include "image/layout.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace quarlow {

namespace {

constexpr int label_width = 14;

bool printable(unsigned char c) {
    return c >= 0x20 && c < 0x7f;
}

std::string format(const char* pattern, auto... values) {
    char text[256]; // room for the longest line this report makes
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

void add_line(std::string& out, std::string_view label, const std::string& value) {
    out += format("%-*.*s", label_width, static_cast<int>(label.size()), label.data());
    out += value;
    out += '\n';
}

// The bytes between double quotes, a byte that is not printable as \xNN.
std::string quoted(std::string_view bytes) {
    std::string text = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (printable(byte)) {
            text += c;
        } else {
            text += format("\\x%02x", byte);
        }
    }
    return text + "\"";
}

std::string plural(std::uint64_t count, const char* one, const char* many) {
    return format("%llu %s", static_cast<unsigned long long>(count), count == 1 ? one : many);
}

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
    if (count == 0) {
        return text + ": no block";
    }
    const std::uint64_t last = std::uint64_t{record.FirstBlock} + count - 1;
    text += count == 1 ? format(": block %u", record.FirstBlock)
                       : format(": blocks %u to %llu", record.FirstBlock,
                                static_cast<unsigned long long>(last));
    return text + format(", %llu bytes", static_cast<unsigned long long>(count * block_size));
}

std::string bank(std::uint8_t value) {
    if (value > highest_mpr_value) {
        return format("%u: no CD-ROM RAM bank", value);
    }
    return format("%u: bank $%02X", value, first_cd_ram_bank + value);
}

struct ModeBit {
    std::uint8_t bit;
    const char* when_set;
    const char* when_clear;
};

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
            add_line(out, format("  bit %d", i),
                     format("%d: %s", set, set ? meaning->when_set : meaning->when_clear));
        } else if (set) {
            add_line(out, format("  bit %d", i), "1: of no known meaning");
        }
    }
}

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
        reserved += format(reserved.empty() ? "%02X" : " %02X", b);
    }
    add_line(out, "  reserved", reserved);
}

// Whether the name field is what this tool writes: the name's bytes, then zeros.
bool name_field_is_plain(const BootRecord& record) {
    const auto name_end = record.NameField.begin() +
                          static_cast<std::ptrdiff_t>(record.Parameters.ProgramName.size());
    return std::all_of(name_end, record.NameField.end(), [](std::uint8_t b) { return b == 0; });
}

// What stops quarlow from making this image again byte for byte.
std::vector<std::string> not_rebuildable(std::uint64_t size, const BootRecord& record) {
    std::vector<std::string> why;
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
    return why;
}

std::string rebuild_command(std::string_view path, const BootRecord& record) {
    const auto& p = record.Parameters;
    const std::string words[] = {"rom.raw",
                                 std::string(path),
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
        command += shell_word(word);
    }
    command += '\n';
    return command;
}

} // namespace

ImageReport report_image(std::string_view path, std::uint64_t size,
                         std::span<const std::uint8_t, boot_area_size> boot_area) {
    const BootRecord record = read_boot_parameters(boot_area);
    ImageReport report;
    std::string& out = report.text;
    const auto& p = record.Parameters;
    add_line(out, "image", std::string(path));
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
    if (!name_field_is_plain(record)) {
        const std::string_view field(reinterpret_cast<const char*>(record.NameField.data()),
                                     record.NameField.size());
        add_line(out, "name field", quoted(field));
    }

    for (const auto& warning : boot_warnings(boot_area, size)) {
        out += "warning: " + warning + "\n";
        report.warned = true;
    }

    const auto why = not_rebuildable(size, record);
    if (why.empty()) {
        out += "to rebuild it, with ipl.bin its first 4096 bytes and rom.raw the rest:\n";
        out += rebuild_command(path, record);
    } else {
        out += "no quarlow command rebuilds this image:";
        for (std::size_t i = 0; i < why.size(); ++i) {
            out += (i == 0 ? " " : "; ") + why[i];
        }
        out += ".\n";
    }
    return report;
}

} // namespace quarlow
