/*
 * Describes a disc image from its boot area, as aligned lines for a reader or as one JSON
 * document. report_image reads the boot record once, gathers the warnings and the reasons against
 * a rebuild, and hands the same findings to either form. Small helpers each turn one value or
 * group of fields into text, and the line helpers append to one string in the order of their
 * calls. A rebuild command is given only when the list of reasons is empty, because several fields
 * of the record have no word in that command.
 */
#include "cli/image_report.hpp"

#include "cli/json_text.hpp"
#include "cli/shell_word.hpp"
#include "cli/utf8.hpp"

#include "image/boot_checks.hpp"
#include "image/layout.hpp"
#include "image/opening.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace quarlow {

namespace {

// Values start in the fifteenth column; a longer label is not cut but runs straight into its
// value.
constexpr int label_width = 14;

// The pattern is a run-time argument, so each caller must match its conversions to the types of
// the values itself; hence the casts to unsigned long long before %llu.
std::string format(const char* pattern, auto... values) {
    char text[256]; // room for the longest line this report makes
    // Text past 255 characters is cut off, so the image path, the track's file name and the quoted
    // program name are appended outside this function.
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

void add_line(std::string& out, std::string_view label, const std::string& value) {
    // A string_view need not end in a zero, so the precision stops the read at the label's size
    // while the width pads it with spaces on the right.
    out += format("%-*.*s", label_width, static_cast<int>(label.size()), label.data());
    out += value;
    out += '\n';
}

// The bytes between double quotes: printable ASCII and valid UTF-8 as they are, a double quote
// as \" and a backslash as \\, any other byte as \xNN.
std::string between_quotes(std::string_view bytes) {
    std::string text = "\"";
    // The step is taken in the body, since a character may be one byte or several.
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = printable_character(bytes, i);
        // Tested before the length, because both marks are printable themselves and would
        // otherwise be copied without their backslash.
        if (bytes[i] == '"' || bytes[i] == '\\') {
            text += '\\';
            text += bytes[i];
            ++i;
        } else if (length > 0) {
            text.append(bytes.substr(i, length));
            i += length;
        } else {
            // Goes through unsigned char, or a byte such as 0xE9 could be widened as a negative
            // number and print as ffffffe9.
            text += format("\\x%02x", static_cast<unsigned char>(bytes[i]));
            ++i;
        }
    }
    return text + "\"";
}

std::string plural(std::uint64_t count, const char* one, const char* many) {
    // Only a count of 1 takes the singular; 0 takes the plural, as in "0 files".
    return format("%llu %s", static_cast<unsigned long long>(count), count == 1 ? one : many);
}

std::string size_line(std::uint64_t size) {
    // With blocks of 2048 bytes, a size of 5000 gives 2 whole blocks and a short one of 904; a
    // size that divides evenly leaves out the short one.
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
    // Left early because there is no last block to name: the subtraction below would give the
    // block before the first, or wrap round from 0.
    if (count == 0) {
        return text + ": no block";
    }
    // Widened to 64 bits before the sum, so that a high first block cannot wrap. A FirstBlock of 2
    // with a count of 16 gives blocks 2 to 17.
    const std::uint64_t last = std::uint64_t{record.FirstBlock} + count - 1;
    text += count == 1 ? format(": block %u", record.FirstBlock)
                       : format(": blocks %u to %llu", record.FirstBlock,
                                static_cast<unsigned long long>(last));
    return text + format(", %llu bytes", static_cast<unsigned long long>(count * block_size));
}

std::string bank(std::uint8_t value) {
    // The highest range is tested first, so its values never reach the answer for values without a
    // bank.
    if (value >= first_super_ram_value) {
        // The sum is kept to eight bits, as a bank number is one byte: were the first CD-ROM RAM
        // bank $80, a value of 232 would add up to $168 and print as $68.
        return format("%u: bank $%02X, the Super System Card's RAM", value,
                      (first_cd_ram_bank + value) & 0xFF);
    }
    if (value > highest_mpr_value) {
        return format("%u: no CD-ROM RAM bank", value);
    }
    return format("%u: bank $%02X", value, first_cd_ram_bank + value);
}

// One bit of the mode byte with the words for both of its states; some of the bits switch a thing
// off, so a clear bit can mean "on".
struct ModeBit {
    std::uint8_t bit;
    const char* when_set;
    const char* when_clear;
};

// Looked up by the bit's value, so the order here does not matter: the report runs from bit 0 to
// bit 7 whatever stands first.
constexpr ModeBit mode_bits[] = {
    {mode_loads_opening_picture, "opening picture loaded", "no opening picture"},
    {mode_loads_opening_sound, "opening sound loaded", "no opening sound"},
    {mode_background_display_off, "background display off", "background display on"},
    {mode_sound_not_played, "sound not played", "sound played"},
    {mode_sound_repeated, "sound repeated", "sound not repeated"},
};

void add_mode_lines(std::string& out, const BootRecord& record) {
    const std::uint8_t byte = record.ModeByte;
    // The bits are explained from the mode as opening_of gives it, not from the raw byte, so the
    // lines below tell what the loader acts on. Where the two differ, the first line shows both.
    const std::uint8_t mode = opening_of(record).mode;
    add_line(out, "ModeByte",
             mode == byte ? format("0x%02X", byte)
                          : format("0x%02X: the boot loader takes it as 0x%02X", byte, mode));
    for (int i = 0; i < 8; ++i) {
        // Each turn tests a single bit, 0x01 for i = 0 up to 0x80 for i = 7, which still fits the
        // byte.
        const auto bit = static_cast<std::uint8_t>(1u << i);
        const auto meaning = std::ranges::find(mode_bits, bit, &ModeBit::bit);
        const bool set = (mode & bit) != 0;
        // A bit in the table gets its line whether set or clear; one outside it is mentioned only
        // when set.
        if (meaning != std::end(mode_bits)) {
            add_line(out, format("  bit %d", i),
                     format("%d: %s", set, set ? meaning->when_set : meaning->when_clear));
        } else if (set) {
            add_line(out, format("  bit %d", i), "1: of no known meaning");
        }
    }
}

// What the loader shows and plays before the program, where the mode byte asks for it.
void add_opening_loads(std::string& out, const BootRecord& record) {
    const Opening opening = opening_of(record);
    // Absent when the loader brings in no picture, and then no line is made. With palettes in
    // block 10, block 11 goes to $0000 and the picture's own blocks are named last.
    if (const auto& g = opening.graphics) {
        add_line(out, "graphics",
                 format("palettes from block %u, block %u to video memory $0000, then %u "
                        "block%s to video memory $%04X",
                        g->palettes_block, g->palettes_block + 1, g->blocks,
                        g->blocks == 1 ? "" : "s", g->address));
    }
    if (const auto& a = opening.adpcm) {
        // Whether the sound is played is asked before whether it repeats, so a repeat flag on a
        // sound that stays silent is not reported.
        add_line(out, "ADPCM",
                 format("%u block%s from block %u at rate %u, %s", a->blocks,
                        a->blocks == 1 ? "" : "s", a->block, a->rate,
                        !a->played    ? "not played"
                        : a->repeated ? "played again and again"
                                      : "played once"));
    }
}

// Judges the stored fields alone, whatever the mode byte asks for. The report's lines and the
// rebuild check share it, so a field shown as in use also rules out a rebuild.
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
    // Shows the fields as stored even when the mode byte makes no use of them; what the loader
    // does with them is told by add_opening_loads.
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
        // The first byte goes in without a space before it, so bytes 0 and 10 read "00 0A" with no
        // gap at the start.
        reserved += format(reserved.empty() ? "%02X" : " %02X", b);
    }
    add_line(out, "  reserved", reserved);
}

// Whether the name field is what this tool writes: the name's bytes, then zeros.
bool name_field_is_plain(const BootRecord& record) {
    // Needs a ProgramName no longer than the field, or the iterator would pass its end.
    const auto name_end = record.NameField.begin() +
                          static_cast<std::ptrdiff_t>(record.Parameters.ProgramName.size());
    // A name that fills the field leaves nothing to test and counts as plain. After a name of two
    // bytes, a field of A, B, 0, C fails on the C.
    return std::all_of(name_end, record.NameField.end(), [](std::uint8_t b) { return b == 0; });
}

// What stops quarlow from making this image again byte for byte with a command of one line.
std::vector<std::string> not_rebuildable(std::uint64_t size, const BootRecord& record) {
    // Every reason is collected rather than the first alone, and the callers take an empty list as
    // leave to print a command. A new field that the command cannot carry needs its own test here.
    std::vector<std::string> why;
    // The command has no word for the first block or the mode byte, so an image with other values
    // could not be told from one with the usual values.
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
    // Tested apart from the name field, because such a name can still be plain there: its bytes,
    // then zeros.
    if (record.Parameters.ProgramName.ends_with('\n')) {
        why.push_back("its name ends in a line feed, which no command of one line gives");
    }
    return why;
}

// A name for the rebuilt image that is never the one it was read from, so that the command,
// pasted where it was printed, cannot overwrite that.
std::string rebuilt_name(std::string_view path) {
    // Without a separator, find_last_of gives npos and adding 1 wraps to 0, so the whole path is
    // the name.
    const auto name = path.substr(path.find_last_of("/\\") + 1);
    // Only the last part of the path is compared: disc/rebuilt.iso gives rebuilt-again.iso, though
    // the command would write to another folder.
    return name == "rebuilt.iso" ? "rebuilt-again.iso" : "rebuilt.iso";
}

std::string rebuild_command(std::string_view path, const BootRecord& record) {
    const auto& p = record.Parameters;
    // The order is that of the command's arguments: the program's data, the new image, the load
    // count, two addresses, five bank values and the name. The addresses are hexadecimal without a
    // prefix, 4000 for 0x4000, and the other numbers decimal.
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
        // Each word is made fit for the shell on its own, so a name with spaces stays one
        // argument.
        command += shell_word(word);
    }
    return command;
}

std::string hex_bytes(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (const auto b : bytes) {
        // Two digits a byte with nothing between them, so the text is twice as long as the field
        // and 0, 10 becomes "000a".
        text += format("%02x", b);
    }
    return text;
}

// The report as one JSON document; its keys are those the manual page lists, in its order.
// How much of the table area the boot loader loads: of its bytes, where they hold a whole area,
// else of its mark.
Loaded table_area_loaded(std::span<const std::uint8_t, boot_area_size> boot_area,
                         const FoundTableArea& table) {
    // Without a listing the full size is not known, so only the mark that was found is measured.
    const std::size_t size =
        table.listing ? table_area_size(table.listing->room) : table_area_mark.size();
    // The last block is that of the area's last byte, hence the 1 taken off. With blocks of 2048
    // bytes, an offset of 2000 and a size of 100 end at byte 2099, in the next block; an area that
    // ends exactly on a block's edge adds none.
    return loaded_by_boot(boot_area, table.block,
                          table.block + (table.offset + size - 1) / block_size);
}

// The table area's lines: where it is, and whether the boot loader loads it, then each file it
// lists.
void add_table_lines(std::string& out, const FoundTableArea& table, Loaded loaded) {
    // Shared by both outcomes below. An area that is loaded whole gets no remark.
    const std::string where =
        format("block %llu at byte %llu", static_cast<unsigned long long>(table.block),
               static_cast<unsigned long long>(table.offset)) +
        (loaded == Loaded::in_part      ? ", which the boot loader loads in part"
         : loaded == Loaded::not_at_all ? ", which the boot loader does not load"
                                        : "");
    if (!table.listing) {
        add_line(out, "table area", where + ": its bytes hold no whole area");
        return;
    }
    const auto& entries = table.listing->entries;
    add_line(out, "table area",
             where + ": room for " + plural(table.listing->room, "file", "files") + ", " +
                 plural(entries.size(), "file", "files") + " listed");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Files are numbered from 1 in the order of the listing.
        add_line(out, format("  file %zu", i + 1),
                 format("sector %u, ", entries[i].sector) +
                     plural(entries[i].sectors, "sector", "sectors"));
    }
}

JsonDocument table_json(const std::optional<FoundTableArea>& table,
                        std::span<const std::uint8_t, boot_area_size> boot_area) {
    if (!table) {
        // No table area at all is null, which differs from an area found without a listing: that
        // one is an object with null for room and entries.
        return nullptr;
    }
    JsonDocument area = {{"block", table->block}, {"offset", table->offset}};
    // True only for an area loaded whole; loaded in part and not loaded at all both give false
    // here, though the text report tells them apart.
    area["loaded"] = table_area_loaded(boot_area, *table) == Loaded::whole;
    area["room"] = nullptr;
    area["entries"] = nullptr;
    if (table->listing) {
        area["room"] = table->listing->room;
        // Made an array before the loop, so an area that lists no files gives an empty list and
        // not null.
        area["entries"] = JsonDocument::array();
        for (const auto& entry : table->listing->entries) {
            area["entries"].push_back({{"sector", entry.sector}, {"sectors", entry.sectors}});
        }
    }
    return area;
}

std::string json_report(const ImageSource& source, std::uint64_t size, const BootRecord& record,
                        std::span<const std::uint8_t, boot_area_size> boot_area,
                        const std::optional<FoundTableArea>& table,
                        const std::vector<std::string>& warnings,
                        const std::vector<std::string>& why) {
    const auto& p = record.Parameters;
    JsonDocument report;
    // Paths and names may hold any bytes, while JSON text is UTF-8, so each passes through
    // valid_utf8 first.
    report["image"] = valid_utf8(source.path);
    // Keys that may have no value are set to null first and filled in later, so they are present
    // in every report.
    report["track"] = nullptr;
    if (source.track) {
        report["track"] = {{"file", valid_utf8(source.track->file)},
                           {"number", source.track->number != 0 ? JsonDocument(source.track->number)
                                                                : JsonDocument(nullptr)},
                           {"mode", valid_utf8(source.track->mode)},
                           {"offset", source.track->offset},
                           {"pregap_blocks", source.track->pregap},
                           {"zero_blocks_after", source.track->zeros_after}};
    }
    // size / block_size counts whole blocks only, and short_block holds the bytes left over, 0
    // when there are none.
    report["size"] = size;
    report["blocks"] = size / block_size;
    report["short_block"] = size % block_size;
    report["FirstBlock"] = record.FirstBlock;
    report["BlockToLoad"] = p.BlockToLoad;
    report["LoadAddress"] = p.LoadAddress;
    report["StartAddress"] = p.StartAddress;
    report["MPR2"] = p.MPR2;
    report["MPR3"] = p.MPR3;
    report["MPR4"] = p.MPR4;
    report["MPR5"] = p.MPR5;
    report["MPR6"] = p.MPR6;
    report["ModeByte"] = record.ModeByte;
    report["OpeningPictureBlock"] = record.OpeningPictureBlock;
    report["OpeningPictureLength"] = record.OpeningPictureLength;
    report["OpeningPictureAddress"] = record.OpeningPictureAddress;
    report["OpeningSoundBlock"] = record.OpeningSoundBlock;
    report["OpeningSoundLength"] = record.OpeningSoundLength;
    report["OpeningSoundRate"] = record.OpeningSoundRate;
    // ModeByte above is the stored byte, while OpenMode and the keys after it come from the
    // loader's reading of the record.
    const Opening opening = opening_of(record);
    report["OpenMode"] = opening.mode;
    report["background_display"] = opening.background_display;
    report["opening_graphics"] = nullptr;
    if (const auto& g = opening.graphics) {
        report["opening_graphics"] = {
            {"palettes_block", g->palettes_block}, {"blocks", g->blocks}, {"address", g->address}};
    }
    report["opening_adpcm"] = nullptr;
    if (const auto& a = opening.adpcm) {
        report["opening_adpcm"] = {{"block", a->block},
                                   {"blocks", a->blocks},
                                   {"rate", a->rate},
                                   {"played", a->played},
                                   {"repeated", a->repeated}};
    }
    report["Reserved"] = hex_bytes(record.Reserved);
    // NameField beside it gives the whole field in hexadecimal, so its exact bytes can be had even
    // where this text differs from them.
    report["ProgramName"] = valid_utf8(p.ProgramName);
    report["NameField"] = hex_bytes(record.NameField);
    report["table_area"] = table_json(table, boot_area);
    report["warnings"] = warnings;
    report["rebuildable"] = why.empty();
    report["not_rebuildable"] = why;
    report["rebuild"] = nullptr;
    // rebuild is a command exactly when rebuildable is true, and null otherwise.
    if (why.empty()) {
        report["rebuild"] = rebuild_command(source.path, record);
    }
    return json_text(report);
}

} // namespace

ImageReport report_image(const ImageSource& source, std::uint64_t size,
                         std::span<const std::uint8_t, boot_area_size> boot_area,
                         const std::optional<FoundTableArea>& table, ReportFormat report_format) {
    const BootRecord record = read_boot_parameters(boot_area);
    // On a disc, the zeros after the image's blocks are there to be read too.
    const std::uint64_t readable =
        size + (source.track ? source.track->zeros_after * block_size : 0);
    // Given the readable length, not the image's own: with blocks of 2048 bytes, 40960 bytes
    // followed by 10 blocks of zeros count as 61440.
    const auto warnings = boot_warnings(boot_area, readable);
    // Takes the image's own size, since the zeros after it are no part of what a rebuild makes.
    const auto why = not_rebuildable(size, record);
    ImageReport report;
    // Set before the format is chosen, so the caller learns of warnings the same way from both.
    report.warned = !warnings.empty();
    if (report_format == ReportFormat::json) {
        report.text = json_report(source, size, record, boot_area, table, warnings, why);
        return report;
    }
    std::string& out = report.text;
    const auto& p = record.Parameters;
    add_line(out, "image", std::string(source.path));
    // A track number of 0 stands for a track file read by itself, without a number to print; the
    // JSON form gives null for it.
    if (source.track && source.track->number == 0) {
        add_line(out, "data track",
                 format("%s, a track file of raw sectors, its data from byte %llu, after %llu "
                        "sectors of pregap",
                        source.track->mode.c_str(),
                        static_cast<unsigned long long>(source.track->offset),
                        static_cast<unsigned long long>(source.track->pregap)));
    } else if (source.track) {
        // The file's name is joined on outside format, which would cut a long one.
        add_line(
            out, "data track",
            format("%u, %s, in ", source.track->number, source.track->mode.c_str()) +
                between_quotes(source.track->file) +
                format(" from byte %llu", static_cast<unsigned long long>(source.track->offset)));
    }
    add_line(out, "size", size_line(size));
    if (source.track) {
        add_line(out, "beside them",
                 plural(source.track->pregap, "block", "blocks") + " of pregap before, " +
                     plural(source.track->zeros_after, "block", "blocks") +
                     " of zeros after, to the track's end");
    }
    add_line(out, "FirstBlock", format("%u", record.FirstBlock));
    add_line(out, "BlockToLoad", loaded_blocks(record));
    add_line(out, "LoadAddress", format("0x%04X", p.LoadAddress));
    add_line(out, "StartAddress", format("0x%04X", p.StartAddress));
    add_line(out, "MPR2", bank(p.MPR2));
    add_line(out, "MPR3", bank(p.MPR3));
    add_line(out, "MPR4", bank(p.MPR4));
    add_line(out, "MPR5", bank(p.MPR5));
    add_line(out, "MPR6", bank(p.MPR6));
    add_mode_lines(out, record);
    add_opening_loads(out, record);
    add_opening_lines(out, record);
    add_line(out, "ProgramName", between_quotes(p.ProgramName));
    // The whole field is shown only when it holds more than ProgramName tells.
    if (!name_field_is_plain(record)) {
        // Built with its size, so the view runs on past zeros, which between_quotes then shows as
        // \x00.
        const std::string_view field(reinterpret_cast<const char*>(record.NameField.data()),
                                     record.NameField.size());
        add_line(out, "name field", between_quotes(field));
    }
    if (table) {
        add_table_lines(out, *table, table_area_loaded(boot_area, *table));
    }
    for (const auto& warning : warnings) {
        out += "warning: " + warning + "\n";
    }
    // The command reads the image in two parts that the user cuts out first, so the line before it
    // names both.
    if (why.empty()) {
        out += source.track ? "to rebuild its data track, with ipl.bin the track's first 4096 "
                              "bytes and rom.raw the rest:\n"
                            : "to rebuild it, with ipl.bin its first 4096 bytes and rom.raw the "
                              "rest:\n";
        out += rebuild_command(source.path, record) + "\n";
    } else {
        out += "no quarlow command rebuilds this image:";
        for (std::size_t i = 0; i < why.size(); ++i) {
            // Joins the reasons as "first; second", and the full stop follows after the loop.
            out += (i == 0 ? " " : "; ") + why[i];
        }
        out += ".\n";
    }
    return report;
}

} // namespace quarlow
