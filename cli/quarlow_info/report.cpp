/*
 * Turns an image that has been read into its report, as lines for a reader or as one JSON object.
 * report_image decodes the boot area into one record and gathers what both forms need: the files
 * that the opening's blocks can be named by, the warnings, and the reasons why no quarlow command
 * makes the image again. It then hands these to json_report, or to the add_ functions, which
 * append to one string in the order the lines are printed. The two forms are built separately from
 * the same data, so a field added to one has to be added to the other by hand.
 */
#include "cli/quarlow_info/report.hpp"

#include "disc/cue_sheet.hpp"
#include "disc/sector.hpp"
#include "disc/track_mode.hpp"
#include "image/boot_checks.hpp"
#include "image/boot_parameters.hpp"
#include "image/layout.hpp"
#include "image/opening.hpp"
#include "sound/adpcm.hpp"
#include "text/format.hpp"
#include "text/json_text.hpp"
#include "text/shell_word.hpp"
#include "text/utf8.hpp"

#include <algorithm>
#include <vector>

namespace quarlow::cli {

using disc_reading::FoundTableArea;
using disc_reading::ImageReading;
using disc_reading::TrackTable;
using disc_reading::TrackVerdict;
using image::block_size;
using image::BootRecord;
using text::format;
using text::JsonDocument;
using text::plural;

namespace {

constexpr int label_width = 14;

void add_line(std::string& out, std::string_view label, const std::string& value) {
    // The precision bounds the read to the label's own size, for a string_view need not end in a
    // zero. The width pads but does not cut: "bytes 14-31", of 11 characters, gets 3 spaces, while
    // a label of 14 or more would touch its value.
    out += format("%-*.*s", label_width, static_cast<int>(label.size()), label.data());
    out += value;
    out += '\n';
}

// The bytes between double quotes: printable ASCII and valid UTF-8 as they are, a double quote
// as \" and a backslash as \\, any other byte as \xNN.
std::string between_quotes(std::string_view bytes) {
    std::string text = "\"";
    for (std::size_t i = 0; i < bytes.size();) {
        // A length of 0 means that no printable character starts at i. That byte is then escaped
        // alone and the next one tried, so i moves on in every branch and the loop ends.
        const std::size_t length = text::printable_character(bytes, i);
        // Tested before the length, because both characters are printable and would otherwise go
        // out bare. With the backslash doubled, \x0a in the result can only stand for the byte 0A.
        if (bytes[i] == '"' || bytes[i] == '\\') {
            text += '\\';
            text += bytes[i];
            ++i;
        } else if (length > 0) {
            text.append(bytes.substr(i, length));
            i += length;
        } else {
            // Without the cast, a byte of 0x82 could be a negative char and print as \xffffff82
            // instead of \x82.
            text += format("\\x%02x", static_cast<unsigned char>(bytes[i]));
            ++i;
        }
    }
    return text + "\"";
}

// The files a report can name the opening's files by: those of the table given, else those the
// table area lists, each as the lines name it and as the JSON does.
struct Listing {
    std::string by; // "game.json", "the table area"
    // Runs in step with json: the same index in both is the same file, and the index that file_at
    // gives is used on either.
    std::vector<image::ListedFile> files;
    std::vector<JsonDocument> json;
};

Listing listing_of(const ImageReading& reading, const std::optional<TrackTable>& table) {
    Listing listing;
    // A table given by the user wins over the table area, even where the image holds one. With
    // neither, both vectors stay empty and the text report leaves its file lines out.
    if (table) {
        listing.by = table->path;
        for (const auto& file : table->files) {
            // With a path the name reads "path (symbol)", without one it is the symbol alone.
            listing.files.push_back({file.path ? *file.path + " (" + file.name + ")" : file.name,
                                     file.sector, file.sectors});
            // The same three keys are set here and for the table area below, with null for what
            // the source does not know, so a reader of the JSON meets one shape.
            listing.json.push_back({{"path", file.path ? JsonDocument(*file.path) : nullptr},
                                    {"symbol", file.name},
                                    {"entry", nullptr}});
        }
    } else if (reading.table && reading.table->listing) {
        listing.by = "the table area";
        const auto& entries = reading.table->listing->entries;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            listing.files.push_back({format("file %zu of the table area", i + 1), entries[i].sector,
                                     entries[i].sectors});
            // The entry counts from 1, to agree with the name beside it and with the "file 1"
            // lines of add_table_lines.
            listing.json.push_back({{"path", nullptr}, {"symbol", nullptr}, {"entry", i + 1}});
        }
    }
    return listing;
}

// The bytes, samples a second and seconds of the sound the loader plays; none of the last two
// where the rate is no rate code.
struct SoundLength {
    std::uint32_t bytes = 0;
    std::optional<double> rate;
    std::optional<double> seconds;
};

SoundLength sound_length(const image::OpeningAdpcm& adpcm) {
    SoundLength length{image::adpcm_bytes_played(adpcm.blocks), {}, {}};
    // A rate above the highest code has no samples a second to look up, so rate and seconds both
    // stay empty while bytes is still given. The two are set together, and add_opening_loads
    // relies on that when it tests seconds and then reads rate.
    if (adpcm.rate <= sound::highest_rate_code) {
        length.rate = sound::sample_rate(adpcm.rate);
        // At 16000 Hz, 65536 bytes are 131072 samples and last 8.192 seconds.
        length.seconds = length.bytes * 2.0 / *length.rate; // two samples a byte
    }
    return length;
}

std::string rate_text(double rate) {
    // A rate that survives the trip through an integer is whole and is printed without decimals:
    // 16000 gives "16000 Hz", 5333.333 gives "5333.33 Hz".
    return format(rate == static_cast<double>(static_cast<long long>(rate)) ? "%.0f Hz" : "%.2f Hz",
                  rate);
}

// Indexed by the number of an image::Covers value, so the order here has to follow that of its
// enumerators; file_json would otherwise give a wrong word without an error.
constexpr const char* covers_names[] = {"all", "start", "past_end", "inside"};

// The file that holds the first of count blocks from first, and how they lie in it.
std::string file_line(const Listing& listing, std::uint64_t first, std::uint64_t count) {
    const auto at = image::file_at(listing.files, first, count);
    if (!at) {
        return format("none that %s lists holds block %llu", listing.by.c_str(),
                      static_cast<unsigned long long>(first));
    }
    const image::ListedFile& file = listing.files[at->file];
    // The last sector is inclusive: a file of 4 sectors from sector 10 ends at 13.
    const std::uint64_t last = file.sector + file.sectors - 1;
    std::string text =
        file.name + format(", sectors %llu to %llu: ", static_cast<unsigned long long>(file.sector),
                           static_cast<unsigned long long>(last));
    switch (at->covers) {
    case image::Covers::all:
        return text + "all of it";
    case image::Covers::start:
        return text + "its first " + plural(count, "sector", "sectors");
    // The last block read less the file's last sector is what runs past the file. Reading 6 blocks
    // from 10, where the file is sectors 10 to 13, ends at 15 and so takes 2 blocks after it.
    case image::Covers::past_end:
        return text + "all of it, and " +
               plural(first + count - 1 - last, "block after it", "blocks after it");
    // Leaves the switch for the return below, which also gives the function a result on the path
    // that no case returns from.
    case image::Covers::inside:
        break;
    }
    return text + format("from its block %llu on", static_cast<unsigned long long>(first));
}

JsonDocument file_json(const Listing& listing, std::uint64_t first, std::uint64_t count) {
    const auto at = image::file_at(listing.files, first, count);
    if (!at) {
        return nullptr;
    }
    // A copy, because the listing is shared: the picture and the sound may lie in the same file,
    // and each adds its own covers to it.
    JsonDocument file = listing.json[at->file];
    file["sector"] = listing.files[at->file].sector;
    file["sectors"] = listing.files[at->file].sectors;
    file["covers"] = covers_names[static_cast<int>(at->covers)];
    return file;
}

// The blocks the graphics read: the palettes', the background attribute table's, then GRPBLN.
std::uint64_t graphics_blocks(const image::OpeningGraphics& graphics) {
    // Widened to 64 bits before the addition, so that a large block count from the boot area
    // cannot wrap.
    return std::uint64_t{image::graphics_lead_blocks} + graphics.blocks;
}

bool sound_counted(const image::OpeningAdpcm& adpcm) {
    // Both ends count as taken. Callers test this before sound_length, which itself does not check
    // the number of blocks.
    return adpcm.blocks >= 1 && adpcm.blocks <= image::most_adpcm_blocks;
}

std::string size_line(std::uint64_t size) {
    // With blocks of 2048 bytes, 5000 bytes are 2 whole blocks and a short one of 904.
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
    // No block is a case of its own: the last block is first + count - 1, which for a count of 0
    // would lie before the first.
    if (count == 0) {
        return text + ": no block";
    }
    // Counted in 64 bits, so a FirstBlock near the top of its range does not wrap. FirstBlock 2
    // with a count of 16 gives blocks 2 to 17.
    const std::uint64_t last = std::uint64_t{record.FirstBlock} + count - 1;
    text += count == 1 ? format(": block %u", record.FirstBlock)
                       : format(": blocks %u to %llu", record.FirstBlock,
                                static_cast<unsigned long long>(last));
    return text + format(", %llu bytes", static_cast<unsigned long long>(count * block_size));
}

std::string bank(std::uint8_t value) {
    if (value >= image::first_super_ram_value) {
        // The sum passes 255 and is cut to the 8 bits of a bank number. With $80 as the first
        // CD-ROM RAM bank, 232 gives $168 and so bank $68. The plain case at the end needs no cut,
        // as its values are bounded by highest_mpr_value.
        return format("%u: bank $%02X, the Super System Card's RAM", value,
                      (image::first_cd_ram_bank + value) & 0xFF);
    }
    if (value > image::highest_mpr_value) {
        return format("%u: no CD-ROM RAM bank", value);
    }
    return format("%u: bank $%02X", value, image::first_cd_ram_bank + value);
}

struct ModeBit {
    std::uint8_t bit;
    const char* when_set;
    const char* when_clear;
};

// One row for a bit whose meaning is known. add_mode_lines finds a row by comparing whole values,
// so a row has to hold a single bit; a mask of two would never match.
constexpr ModeBit mode_bits[] = {
    {image::mode_loads_opening_picture, "opening picture loaded", "no opening picture"},
    {image::mode_loads_opening_sound, "opening sound loaded", "no opening sound"},
    {image::mode_background_display_off, "background display off", "background display on"},
    {image::mode_sound_not_played, "sound not played", "sound played"},
    {image::mode_sound_repeated, "sound repeated", "sound not repeated"},
};

void add_mode_lines(std::string& out, const BootRecord& record) {
    const std::uint8_t byte = record.ModeByte;
    // The mode the loader acts on can differ from the byte stored. The first line shows both where
    // they differ, and the bit lines below follow the loader's mode, not the stored byte.
    const std::uint8_t mode = image::opening_of(record).mode;
    add_line(out, "ModeByte",
             mode == byte ? format("0x%02X", byte)
                          : format("0x%02X: the boot loader takes it as 0x%02X", byte, mode));
    for (int i = 0; i < 8; ++i) {
        const auto bit = static_cast<std::uint8_t>(1u << i);
        const auto meaning = std::ranges::find(mode_bits, bit, &ModeBit::bit);
        const bool set = (mode & bit) != 0;
        // A known bit gets a line whether it is set or clear, since clear has a meaning too. An
        // unknown bit is named only where it is set.
        if (meaning != std::end(mode_bits)) {
            add_line(out, format("  bit %d", i),
                     format("%d: %s", set, set ? meaning->when_set : meaning->when_clear));
        } else if (set) {
            add_line(out, format("  bit %d", i), "1: of no known meaning");
        }
    }
}

// What the loader shows and plays before the program, where the mode byte asks for it.
void add_opening_loads(std::string& out, const BootRecord& record, const Listing& listing) {
    const image::Opening opening = image::opening_of(record);
    // The palettes take the first block and the next goes to video memory $0000; the count in the
    // line is of the blocks that follow these. The file line below uses graphics_blocks instead,
    // which includes the leading ones.
    if (const auto& g = opening.graphics) {
        add_line(out, "graphics",
                 format("palettes from block %u, block %u to video memory $0000, then %u "
                        "block%s to video memory $%04X",
                        g->palettes_block, g->palettes_block + 1, g->blocks,
                        g->blocks == 1 ? "" : "s", g->address));
        // Without any listing the line is left out, since "none that ... lists" would have no
        // source to name.
        if (!listing.files.empty()) {
            add_line(out, "  file", file_line(listing, g->palettes_block, graphics_blocks(*g)));
        }
    }
    if (const auto& a = opening.adpcm) {
        add_line(out, "ADPCM",
                 format("%u block%s from block %u at rate %u, %s", a->blocks,
                        a->blocks == 1 ? "" : "s", a->block, a->rate,
                        !a->played    ? "not played"
                        : a->repeated ? "played again and again"
                                      : "played once"));
        // A count the loader does not take has no length to give, but still a file it points at.
        if (sound_counted(*a)) {
            const SoundLength length = sound_length(*a);
            add_line(out, "  length",
                     length.seconds ? format("%u bytes, %.3f seconds at %s", length.bytes,
                                             *length.seconds, rate_text(*length.rate).c_str())
                                    : format("%u bytes, at no rate of the chip's", length.bytes));
        }
        if (!listing.files.empty()) {
            add_line(out, "  file", file_line(listing, a->block, a->blocks));
        }
    }
}

bool opening_is_zero(const BootRecord& record) {
    // Looks at the stored fields alone and not at the mode byte, so an image whose mode loads
    // nothing can still have bytes in use here.
    return record.OpeningPictureBlock == 0 && record.OpeningPictureLength == 0 &&
           record.OpeningPictureAddress == 0 && record.OpeningSoundBlock == 0 &&
           record.OpeningSoundLength == 0 && record.OpeningSoundRate == 0 &&
           std::ranges::all_of(record.Reserved, [](std::uint8_t b) { return b == 0; });
}

void add_opening_lines(std::string& out, const BootRecord& record) {
    // These lines show the bytes as stored, even where the mode byte makes the loader pass over
    // them; add_opening_loads tells what is in fact loaded.
    if (opening_is_zero(record)) {
        add_line(out, "bytes 14-31", "zero");
        return;
    }
    add_line(out, "bytes 14-31", "in use:");
    add_line(out, "  picture",
             format("block %u, ", record.OpeningPictureBlock) +
                 plural(record.OpeningPictureLength, "block", "blocks") +
                 format(", to video memory address 0x%04X", record.OpeningPictureAddress));
    add_line(out, "  sound",
             format("block %u, ", record.OpeningSoundBlock) +
                 plural(record.OpeningSoundLength, "block", "blocks") +
                 format(", sampling rate %u", record.OpeningSoundRate));
    std::string reserved;
    for (const auto b : record.Reserved) {
        reserved += format(reserved.empty() ? "%02X" : " %02X", b);
    }
    add_line(out, "  reserved", reserved);
}

// Where the table given lists a track of another length than the image's: the files it names
// may lie elsewhere. A disc's track may hold its zeros after the image's own blocks.
std::optional<std::string> other_track_warning(const std::optional<TrackTable>& table,
                                               std::uint64_t size, std::uint64_t zeros_after) {
    const std::uint64_t blocks = image::blocks_of(size);
    // Both ends are allowed. For an image of 100 blocks with 150 blocks of zeros after it, a table
    // of 100 to 250 sectors fits, while 99 or 251 brings the warning. Without zeros the counts
    // have to be equal.
    if (!table ||
        (table->track_sectors >= blocks && table->track_sectors <= blocks + zeros_after)) {
        return std::nullopt;
    }
    return format("%s lists a track of %llu sectors, and the image holds %llu blocks: it is "
                  "another track's table, and the files it names may lie elsewhere",
                  table->path.c_str(), static_cast<unsigned long long>(table->track_sectors),
                  static_cast<unsigned long long>(blocks));
}

// Whether the mode byte and bytes 14 to 31 are as quarlow writes them for an opening sound or
// picture: the mode byte it writes but for the bits of what is set, nothing in the fields of what
// is not, nothing reserved.
bool opening_of_quarlow(const BootRecord& record) {
    const std::uint8_t set =
        record.ModeByte & (image::mode_loads_opening_picture | image::mode_loads_opening_sound);
    // With no load bit set there is no opening to recognise, and not_rebuildable then compares the
    // mode byte and bytes 14 to 31 with their plain values.
    if (set == 0 || !std::ranges::all_of(record.Reserved, [](std::uint8_t b) { return b == 0; })) {
        return false;
    }
    const bool picture = (set & image::mode_loads_opening_picture) != 0;
    const bool sound = (set & image::mode_loads_opening_sound) != 0;
    std::uint8_t expected = image::mode_byte | set;
    // A picture clears the bit that turns the background display off, and a sound clears the one
    // that keeps it from being played. The casts are needed because ~ works on an int and would
    // carry high bits along.
    if (picture) {
        expected &= static_cast<std::uint8_t>(~image::mode_background_display_off);
    }
    if (sound) {
        expected &= static_cast<std::uint8_t>(~image::mode_sound_not_played);
    }
    // With a sound, the repeat bit may be set or clear, so it is taken out before the comparison.
    // Without one it stays in and is compared like the other bits.
    const std::uint8_t mode =
        record.ModeByte & static_cast<std::uint8_t>(~(sound ? image::mode_sound_repeated : 0));
    // A field left over from a part that is not loaded makes the image differ from quarlow's own
    // form, so it counts against it.
    const bool picture_zero = record.OpeningPictureBlock == 0 && record.OpeningPictureLength == 0 &&
                              record.OpeningPictureAddress == 0;
    const bool sound_zero = record.OpeningSoundBlock == 0 && record.OpeningSoundLength == 0 &&
                            record.OpeningSoundRate == 0;
    return mode == expected && (picture || picture_zero) && (sound || sound_zero);
}

// Whether the name field is what this tool writes: the name's bytes, then zeros.
bool name_field_is_plain(const BootRecord& record) {
    // The name's length marks where the zeros have to begin, so ProgramName must not be longer
    // than NameField, or this would point past its end.
    const auto name_end = record.NameField.begin() +
                          static_cast<std::ptrdiff_t>(record.Parameters.ProgramName.size());
    return std::all_of(name_end, record.NameField.end(), [](std::uint8_t b) { return b == 0; });
}

// What stops quarlow from making this image again byte for byte with a command of one line.
std::vector<std::string> not_rebuildable(std::uint64_t size, const BootRecord& record) {
    // An empty list means the image can be rebuilt, and both report forms test just that. The
    // reasons are joined with semicolons into one sentence, so they are written without a capital
    // or a full stop.
    std::vector<std::string> why;
    if (record.FirstBlock != image::first_block) {
        why.push_back(format("FirstBlock is %u, not %u", record.FirstBlock, image::first_block));
    }
    // An opening in quarlow's own form is one reason and replaces the two checks below. Its mode
    // byte and its fields would otherwise be reported there as separate oddities.
    if (opening_of_quarlow(record)) {
        why.push_back("it has an opening picture or sound, which quarlow takes only from a file "
                      "added with --add, and rom.raw is one file");
    } else {
        if (record.ModeByte != image::mode_byte) {
            why.push_back(
                format("ModeByte is 0x%02X, not 0x%02X", record.ModeByte, image::mode_byte));
        }
        if (!opening_is_zero(record)) {
            why.push_back("bytes 14 to 31 of the boot parameter block are not zero");
        }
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

std::string rebuild_command(const std::string& rebuilt, const BootRecord& record) {
    const auto& p = record.Parameters;
    // The words are positional, so their order matters. The block count and the MPR values are
    // decimal, the addresses four hexadecimal digits without a prefix. FirstBlock has no place
    // here, which is why another value than the usual one makes an image not rebuildable.
    const std::string words[] = {"rom.raw",
                                 rebuilt,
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
        // Quoted as the shell needs it, so that a program name or file name with spaces stays one
        // word.
        command += text::shell_word(word);
    }
    return command;
}

std::string hex_bytes(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (const auto b : bytes) {
        // Two digits a byte keep the leading zero, so 0x0A is "0a" and the text is twice as long
        // as the bytes.
        text += format("%02x", b);
    }
    return text;
}

// How much of the table area the boot loader loads: of its bytes, where they hold a whole area,
// else of its mark.
image::Loaded table_area_loaded(std::span<const std::uint8_t, image::boot_area_size> boot_area,
                                const FoundTableArea& table) {
    const std::size_t size =
        table.listing ? image::table_area_size(table.listing->room) : image::table_area_mark.size();
    // The block of the area's last byte, counted from the block it starts in. With blocks of 2048
    // bytes, 100 bytes at offset 1948 end at byte 2047 and stay in one block, while at offset 2000
    // they end at 2099 and reach into the next.
    return image::loaded_by_boot(boot_area, table.block,
                                 table.block + (table.offset + size - 1) / block_size);
}

// The table area's lines: where it is, and whether the boot loader loads it, then each file it
// lists.
void add_table_lines(std::string& out, const FoundTableArea& table, image::Loaded loaded) {
    const std::string where =
        format("block %llu at byte %llu", static_cast<unsigned long long>(table.block),
               static_cast<unsigned long long>(table.offset)) +
        (loaded == image::Loaded::in_part      ? ", which the boot loader loads in part"
         : loaded == image::Loaded::not_at_all ? ", which the boot loader does not load"
                                               : "");
    // A mark can be found without a whole area behind it; there is then no room or entry to tell
    // of, and reading listing would be an error.
    if (!table.listing) {
        add_line(out, "table area", where + ": its bytes hold no whole area");
        return;
    }
    const auto& entries = table.listing->entries;
    add_line(out, "table area",
             where + ": room for " + plural(table.listing->room, "file", "files") + ", " +
                 plural(entries.size(), "file", "files") + " listed");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        add_line(out, format("  file %zu", i + 1),
                 format("sector %u, ", entries[i].sector) +
                     plural(entries[i].sectors, "sector", "sectors"));
    }
}

JsonDocument table_json(const std::optional<FoundTableArea>& table,
                        std::span<const std::uint8_t, image::boot_area_size> boot_area) {
    if (!table) {
        return nullptr;
    }
    JsonDocument area = {{"block", table->block}, {"offset", table->offset}};
    // Loaded in part is false here, as not loaded is; only the text report tells the two apart.
    area["loaded"] = table_area_loaded(boot_area, *table) == image::Loaded::whole;
    // Set to null first, so both keys are present, and in this place, even where the bytes hold no
    // whole area.
    area["room"] = nullptr;
    area["entries"] = nullptr;
    if (table->listing) {
        area["room"] = table->listing->room;
        // An explicit array, so that an area that lists no file gives [] and not the null that
        // means no whole area.
        area["entries"] = JsonDocument::array();
        for (const auto& entry : table->listing->entries) {
            area["entries"].push_back({{"sector", entry.sector}, {"sectors", entry.sectors}});
        }
    }
    return area;
}

JsonDocument track_json(const ImageReading& reading) {
    const auto& track = reading.track;
    if (!track) {
        return nullptr;
    }
    // For a CHD the image's own path is given as the file. A number of 0 marks a track file of raw
    // sectors, which has no track number, and becomes null. Names pass through valid_utf8 because
    // JSON text has to be UTF-8.
    return {{"file", text::valid_utf8(reading.chd ? reading.path : track->file)},
            {"number", track->number != 0 ? JsonDocument(track->number) : JsonDocument(nullptr)},
            {"mode", text::valid_utf8(disc::mode_text(track->mode))},
            {"offset", track->offset},
            {"pregap_blocks", track->pregap},
            {"zero_blocks_after", track->zeros_after}};
}

// The fields of the parameter block, as the boot area holds them.
void add_fields_json(JsonDocument& report, const BootRecord& record) {
    const auto& p = record.Parameters;
    report["FirstBlock"] = record.FirstBlock;
    report["BlockToLoad"] = p.BlockToLoad;
    report["LoadAddress"] = p.LoadAddress;
    report["StartAddress"] = p.StartAddress;
    report["MPR2"] = p.MPR2;
    report["MPR3"] = p.MPR3;
    report["MPR4"] = p.MPR4;
    report["MPR5"] = p.MPR5;
    report["MPR6"] = p.MPR6;
    // The byte as stored; add_opening_json gives the mode the loader takes from it as OpenMode.
    report["ModeByte"] = record.ModeByte;
    report["OpeningPictureBlock"] = record.OpeningPictureBlock;
    report["OpeningPictureLength"] = record.OpeningPictureLength;
    report["OpeningPictureAddress"] = record.OpeningPictureAddress;
    report["OpeningSoundBlock"] = record.OpeningSoundBlock;
    report["OpeningSoundLength"] = record.OpeningSoundLength;
    report["OpeningSoundRate"] = record.OpeningSoundRate;
}

// What the loader shows and plays first, as it takes the mode byte.
void add_opening_json(JsonDocument& report, const BootRecord& record, const Listing& listing) {
    const image::Opening opening = image::opening_of(record);
    report["OpenMode"] = opening.mode;
    report["background_display"] = opening.background_display;
    report["opening_graphics"] = nullptr;
    if (const auto& g = opening.graphics) {
        report["opening_graphics"] = {
            {"palettes_block", g->palettes_block},
            {"blocks", g->blocks},
            {"address", g->address},
            {"file", file_json(listing, g->palettes_block, graphics_blocks(*g))}};
    }
    report["opening_adpcm"] = nullptr;
    if (const auto& a = opening.adpcm) {
        // All the keys are set at the start, those not yet known to null, so a sound whose count
        // or rate the loader does not take still has the same keys, in the same order.
        JsonDocument adpcm = {
            {"block", a->block},      {"blocks", a->blocks},     {"rate", a->rate},
            {"played", a->played},    {"repeated", a->repeated}, {"bytes", nullptr},
            {"sample_rate", nullptr}, {"seconds", nullptr},      {"file", nullptr}};
        if (sound_counted(*a)) {
            const SoundLength length = sound_length(*a);
            adpcm["bytes"] = length.bytes;
            if (length.seconds) {
                adpcm["sample_rate"] = *length.rate;
                adpcm["seconds"] = *length.seconds;
            }
        }
        // Looked up outside the test above: a count that gives no length still has a first block
        // that may lie in a file.
        adpcm["file"] = file_json(listing, a->block, a->blocks);
        report["opening_adpcm"] = std::move(adpcm);
    }
}

// The wrong fields' names, in the order of the sector.
std::vector<std::string> wrong_fields(disc::SectorFields wrong) {
    std::vector<std::string> names;
    for (const disc::SectorField field : disc::sector_fields) {
        if (wrong.has(field)) {
            names.emplace_back(disc::sector_field_name(field));
        }
    }
    return names;
}

// A sector's address as its header holds it: minutes, seconds and frames from the start of the
// disc plus 2 seconds.
std::string header_time(std::uint32_t address) {
    // With 75 frames a second, address 0 is 00:02:00 and address 16 is 00:02:16.
    return disc::msf_text(address + disc::address_offset);
}

std::string verdict_track(const TrackVerdict& verdict) {
    return verdict.number == 0 ? std::string("the track file") : format("track %u", verdict.number);
}

// A line for each track checked, and one for each of its first bad sectors.
void add_verify_lines(std::string& out, const std::vector<TrackVerdict>& verdicts, bool image) {
    // Empty means that the check ran and found no track it could judge. image tells a bare data
    // image from a disc, for the reason differs.
    if (verdicts.empty()) {
        add_line(out, "verified",
                 image ? "no MODE1/2352 track: a data image holds its blocks' user data alone"
                       : "no MODE1/2352 track: the disc's data is in blocks of 2048 bytes, "
                         "without a sector's sync, header, EDC or parity");
        return;
    }
    for (const TrackVerdict& verdict : verdicts) {
        add_line(out, "verified",
                 verdict_track(verdict) +
                     ", MODE1/2352: " + plural(verdict.sectors, "sector", "sectors") +
                     (verdict.bad == 0
                          ? std::string(", all sound")
                          : format(", %llu bad", static_cast<unsigned long long>(verdict.bad))));
        // The lines come from the bad sectors kept with the verdict, which can be fewer than
        // verdict.bad counts.
        for (const auto& bad : verdict.first_bad) {
            std::string fields;
            for (const std::string& name : wrong_fields(bad.wrong)) {
                fields += (fields.empty() ? "" : ", ") + name;
            }
            // The block is signed, because a sector in the pregap lies before the track's first
            // data block and so has a number below 0.
            add_line(out, "  bad sector",
                     format("block %lld%s at ", static_cast<long long>(bad.block),
                            bad.block < 0 ? ", in the pregap," : "") +
                         header_time(bad.address) + ": " + fields);
        }
        // Tells how many were not listed: with 12 bad and 8 kept, "and 4 more". The strict
        // comparison avoids a line saying "and 0 more".
        if (verdict.bad > verdict.first_bad.size()) {
            add_line(out, "  bad sector",
                     format("and %llu more", static_cast<unsigned long long>(
                                                 verdict.bad - verdict.first_bad.size())));
        }
    }
}

JsonDocument verified_json(const std::optional<std::vector<TrackVerdict>>& verified) {
    // Null means that no check was made, while an empty array means a check that found no
    // MODE1/2352 track.
    if (!verified) {
        return nullptr;
    }
    JsonDocument tracks = JsonDocument::array();
    for (const TrackVerdict& verdict : *verified) {
        JsonDocument first_bad = JsonDocument::array();
        for (const auto& bad : verdict.first_bad) {
            first_bad.push_back({{"block", bad.block},
                                 {"address", header_time(bad.address)},
                                 {"lba", bad.address},
                                 {"wrong", wrong_fields(bad.wrong)}});
        }
        tracks.push_back(
            {{"track", verdict.number != 0 ? JsonDocument(verdict.number) : JsonDocument(nullptr)},
             {"file", text::valid_utf8(verdict.file)},
             {"sectors", verdict.sectors},
             {"bad", verdict.bad},
             {"first_bad", std::move(first_bad)}});
    }
    return tracks;
}

// The report as one JSON document; its keys are those the manual page lists, in its order.
std::string json_report(const ImageReading& reading, const BootRecord& record,
                        const Listing& listing, const std::optional<TrackTable>& table,
                        const std::vector<std::string>& warnings,
                        const std::vector<std::string>& why) {
    JsonDocument report;
    report["image"] = text::valid_utf8(reading.path);
    report["track"] = track_json(reading);
    report["size"] = reading.size;
    // Whole blocks alone; the remainder is in short_block, which is 0 where the size is even. With
    // 2048 bytes a block, 5000 bytes give 2 and 904.
    report["blocks"] = reading.size / block_size;
    report["short_block"] = reading.size % block_size;
    add_fields_json(report, record);
    add_opening_json(report, record, listing);
    report["Reserved"] = hex_bytes(record.Reserved);
    report["ProgramName"] = text::valid_utf8(record.Parameters.ProgramName);
    report["NameField"] = hex_bytes(record.NameField);
    report["table_area"] = table_json(reading.table, reading.boot_area);
    report["table_file"] = table ? JsonDocument(text::valid_utf8(table->path)) : nullptr;
    report["warnings"] = warnings;
    report["rebuildable"] = why.empty();
    report["not_rebuildable"] = why;
    report["rebuild"] = nullptr;
    // The command is built only where there is no reason against it, as in add_closing_lines,
    // since rebuild_command itself checks nothing.
    if (why.empty()) {
        report["rebuild"] = rebuild_command(reading.rebuilt, record);
    }
    report["verified"] = verified_json(reading.verified);
    return text::json_text(report);
}

// Where the image was read, its size, and for a disc's track what lies beside its blocks.
void add_source_lines(std::string& out, const ImageReading& reading) {
    const auto& track = reading.track;
    add_line(out, "image", reading.path);
    // Number 0 is tested first, as such a track has no number to print. Then a CHD, whose offset
    // counts in the tracks as they would be extracted, and last a track whose file is named in
    // quotes.
    if (track && track->number == 0) {
        add_line(out, "data track",
                 format("%s, a track file of raw sectors, its data from byte %llu, after %llu "
                        "sectors of pregap",
                        std::string(disc::mode_text(track->mode)).c_str(),
                        static_cast<unsigned long long>(track->offset),
                        static_cast<unsigned long long>(track->pregap)));
    } else if (track && reading.chd) {
        add_line(out, "data track",
                 format("%u, %s, in the CHD, from byte %llu of its tracks as chdman extractcd "
                        "writes them",
                        track->number, std::string(disc::mode_text(track->mode)).c_str(),
                        static_cast<unsigned long long>(track->offset)));
    } else if (track) {
        add_line(out, "data track",
                 format("%u, %s, in ", track->number,
                        std::string(disc::mode_text(track->mode)).c_str()) +
                     between_quotes(track->file) +
                     format(" from byte %llu", static_cast<unsigned long long>(track->offset)));
    }
    add_line(out, "size", size_line(reading.size));
    if (track) {
        add_line(out, "beside them",
                 plural(track->pregap, "block", "blocks") + " of pregap before, " +
                     plural(track->zeros_after, "block", "blocks") +
                     " of zeros after, to the track's end");
    }
}

// Every field of the boot area, as the loader takes it.
void add_field_lines(std::string& out, const BootRecord& record, const Listing& listing) {
    const auto& p = record.Parameters;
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
    add_opening_loads(out, record, listing);
    add_opening_lines(out, record);
    add_line(out, "ProgramName", between_quotes(p.ProgramName));
    // The whole field is shown only where something other than zeros follows the name, which
    // ProgramName alone would hide.
    if (!name_field_is_plain(record)) {
        // The size is given, so zeros inside the field are kept and come out as \x00 instead of
        // ending the text.
        const std::string_view field(reinterpret_cast<const char*>(record.NameField.data()),
                                     record.NameField.size());
        add_line(out, "name field", between_quotes(field));
    }
}

// The warnings, then the command that rebuilds the image, or why none does.
void add_closing_lines(std::string& out, const ImageReading& reading, const BootRecord& record,
                       const std::vector<std::string>& warnings,
                       const std::vector<std::string>& why) {
    for (const auto& warning : warnings) {
        out += "warning: " + warning + "\n";
    }
    if (why.empty()) {
        out += reading.track ? "to rebuild its data track, with ipl.bin the track's first 4096 "
                               "bytes and rom.raw the rest:\n"
                             : "to rebuild it, with ipl.bin its first 4096 bytes and rom.raw the "
                               "rest:\n";
        out += rebuild_command(reading.rebuilt, record) + "\n";
    } else {
        out += "no quarlow command rebuilds this image:";
        // A space comes before the first reason and "; " before the later ones, and the full stop
        // is added after the loop.
        for (std::size_t i = 0; i < why.size(); ++i) {
            out += (i == 0 ? " " : "; ") + why[i];
        }
        out += ".\n";
    }
}

} // namespace

ImageReport report_image(const ImageReading& reading, ReportFormat report_format,
                         const std::optional<TrackTable>& table) {
    const BootRecord record = image::read_boot_parameters(reading.boot_area);
    // On a disc, the zeros after the image's blocks are there to be read too.
    const std::uint64_t zeros_after = reading.track ? reading.track->zeros_after : 0;
    const std::uint64_t readable = reading.size + zeros_after * block_size;
    // Made before the warnings, because opening_file_warnings looks into the same files that the
    // report later names.
    const Listing listing = listing_of(reading, table);
    auto warnings = image::boot_warnings(reading.boot_area, readable);
    if (auto other = other_track_warning(table, reading.size, zeros_after)) {
        warnings.push_back(std::move(*other));
    }
    for (auto& warning : image::opening_file_warnings(record, listing.files)) {
        warnings.push_back(std::move(warning));
    }
    const auto why = not_rebuildable(reading.size, record);
    ImageReport report;
    // Only the warnings count here: an image that no command rebuilds is not warned of for that
    // alone, so --strict does not fail on it.
    report.warned = !warnings.empty();
    // 0 stands both for no check made and for a check that found nothing bad; run_quarlow_info
    // fails the call on any other number.
    report.bad_sectors = reading.verified ? disc_reading::bad_sectors(*reading.verified) : 0;
    if (report_format == ReportFormat::json) {
        report.text = json_report(reading, record, listing, table, warnings, why);
        return report;
    }
    add_source_lines(report.text, reading);
    add_field_lines(report.text, record, listing);
    if (reading.table) {
        add_table_lines(report.text, *reading.table,
                        table_area_loaded(reading.boot_area, *reading.table));
    }
    if (reading.verified) {
        // An image without a track is a bare data image, which is what the last argument tells.
        add_verify_lines(report.text, *reading.verified, !reading.track);
    }
    add_closing_lines(report.text, reading, record, warnings, why);
    return report;
}

} // namespace quarlow::cli
