/*
 * Turns the options and words of a call into a request for a track, and words the warnings about
 * its arguments. The options are read first, the added files in their given order and then the
 * opening, so that a bad option is refused even where arguments are lacking; the eleven words
 * follow. A refusal is not returned but written into the Arguments passed in, which the caller has
 * to look at afterwards. The numbers among the eleven are converted without any refusal, and
 * warn_of_call later tells where their text was not taken as it looks.
 */
#include "cli/quarlow/call.hpp"

#include "cli/quarlow/argument_values.hpp"
#include "image/layout.hpp"
#include "image/track_table.hpp"
#include "sound/adpcm.hpp"
#include "text/shell_word.hpp"

#include <string_view>

namespace quarlow::cli {

namespace {

// Refuses the call at word, as the call reader refuses one, with the usage and why.
void refuse(Arguments& arguments, const char* word, std::string why) {
    // Only the first refusal is kept: it moves asks away from run, and later ones find it changed
    // and do nothing. The readers can therefore go on after a refusal, and the order of their
    // checks decides which reason is told.
    if (arguments.asks == Asks::run) {
        arguments.asks = Asks::refused;
        arguments.refused = word;
        arguments.refusal = std::move(why);
    }
}

// The files in the order given, each --reserve and --symbol for the file added before it, or for
// the ROM before any.
void read_files(Arguments& arguments, track_making::TrackRequest& request) {
    // The order carries meaning: --reserve 10 --add a.bin --reserve 20 reserves 10 blocks for the
    // ROM and 20 for a.bin. A second --reserve for the same file replaces the first.
    for (const Arguments::Given& given : arguments.options) {
        if (given.name == "--add") {
            request.added.push_back({given.value, std::nullopt});
        } else if (given.name == "--reserve") {
            const auto blocks = parse_block_count(given.value, image::largest_disc_blocks);
            // This tests for a value, not for a nonzero one, so a reservation of 0 blocks is
            // accepted.
            if (!blocks) {
                refuse(arguments, "--reserve",
                       text::shell_word(given.value) + " is no number of blocks from 0 to " +
                           std::to_string(image::largest_disc_blocks) + ", the most a disc holds");
                continue;
            }
            (request.added.empty() ? request.rom_reserved : request.added.back().reserved) = blocks;
        } else if (given.name == "--symbol") {
            if (!image::is_symbol(given.value)) {
                refuse(arguments, "--symbol",
                       text::shell_word(given.value) + " for " +
                           (request.added.empty() ? std::string("the ROM")
                                                  : std::string(request.added.back().path)) +
                           " is no symbol: " + std::string(image::symbol_rule));
                continue;
            }
            (request.added.empty() ? request.rom_symbol : request.added.back().symbol) =
                given.value;
        }
    }
}

// The opening sound and picture, each an added file; the options that go with each are refused
// without it.
void read_opening(Arguments& arguments, track_making::OpeningRequest& opening) {
    opening.sound = arguments.last("--opening-sound");
    opening.picture = arguments.last("--opening-picture");
    opening.repeated = arguments.given("--opening-repeat");
    if (const char* rate = arguments.last("--opening-rate")) {
        // The limit also keeps the code within the byte it is cast to. By the formula in the
        // message, code 14 gives 32000 / 2 = 16000 samples a second.
        if (const auto code = parse_block_count(rate, sound::highest_rate_code)) {
            opening.rate = static_cast<std::uint8_t>(*code);
        } else {
            refuse(arguments, "--opening-rate",
                   text::shell_word(rate) +
                       " is no rate code: the chip's are 0 to 15, for 32000 / (16 - N) samples a "
                       "second");
        }
    }
    if (const char* address = arguments.last("--opening-picture-address")) {
        if (const auto value = parse_address(address)) {
            opening.picture_address = *value;
        } else {
            refuse(arguments, "--opening-picture-address",
                   text::shell_word(address) +
                       " is no address in video memory: 1 to 4 hexadecimal digits, 0 to FFFF");
        }
    }
    // These checks follow the reading of the values, so an unreadable rate is told of before the
    // lack of a sound.
    for (const char* name : {"--opening-rate", "--opening-repeat"}) {
        if (opening.sound == nullptr && arguments.given(name)) {
            refuse(arguments, name, "it goes with --opening-sound FILE, which the call lacks");
        }
    }
    if (opening.picture == nullptr && arguments.given("--opening-picture-address")) {
        refuse(arguments, "--opening-picture-address",
               "it goes with --opening-picture FILE, which the call lacks");
    }
    // With the check above, the picture and its address come together or not at all. An address
    // that was given but could not be read has already been refused.
    if (opening.picture != nullptr && !arguments.given("--opening-picture-address")) {
        refuse(arguments, "--opening-picture",
               "the picture's tiles need their address in video memory, "
               "--opening-picture-address HEX");
    }
}

} // namespace

QuarlowCall read_quarlow_call(Arguments& arguments, std::span<const Option> options) {
    const Arguments& read = arguments;
    QuarlowCall call;
    track_making::TrackRequest& request = call.request;
    request.strict = read.given("--strict");
    call.quiet = read.given("--quiet");
    if (const char* file = read.last("--ipl")) {
        request.boot_area_file = file;
    }
    read_files(arguments, request);
    read_opening(arguments, request.opening);
    request.tables = read.all("--table");
    request.tables_in = read.all("--table-in");
    request.lists = read.lists;
    // No words at all and at least one --table ask for the tables alone. The call returns before
    // its arguments are set, so warn_of_call, which indexes them, must not be given it.
    if (read.words.empty() && !request.tables.empty()) {
        request.tables_only = true;
        if (!request.tables_in.empty()) {
            refuse(arguments, "--table-in",
                   "a call without rom.raw writes no image to fill a table in");
        } else if (!request.rom_reserved) {
            refuse(arguments, "--table",
                   "a call without rom.raw needs the ROM's reservation, --reserve BLOCKS "
                   "before any --add");
        }
        return call;
    }
    // Too few words are no refusal here: the call goes back without arguments, ROM or image, and
    // the caller has to notice that.
    if (read.words.size() < quarlow_argument_count) {
        return call;
    }
    call.arguments = read.words;
    const auto words = call.arguments;
    request.rom = words[0];
    request.image = words[1];
    image::BootParameters& p = request.parameters;
    p.BlockToLoad = parse_decimal_byte(words[2]);
    // The cast keeps the low 16 bits, so 14000 is stored as 0x4000; check_hex_text masks in the
    // same way when it words its warning.
    p.LoadAddress = static_cast<std::uint16_t>(parse_hex_value(words[3]));
    p.StartAddress = static_cast<std::uint16_t>(parse_hex_value(words[4]));
    p.MPR2 = parse_decimal_byte(words[5]);
    p.MPR3 = parse_decimal_byte(words[6]);
    p.MPR4 = parse_decimal_byte(words[7]);
    p.MPR5 = parse_decimal_byte(words[8]);
    p.MPR6 = parse_decimal_byte(words[9]);
    p.ProgramName = words[10];
    call.extra = words.subspan(quarlow_argument_count);
    // After the eleventh, no word is read as an option, even after `--`: a Makefile would get an
    // image without the files or the tables it asks for.
    for (const char* word : call.extra) {
        // The first such word is enough, as refuse would drop the others.
        if (names_option(options, word, Lists::read)) {
            refuse(arguments, word, "options come before the eleven arguments");
            break;
        }
    }
    return call;
}

// Needs a call with its eleven arguments set, since it reads them by position without looking at
// their number. It changes nothing in the call.
void warn_of_call(const QuarlowCall& call, work::Warnings& warnings) {
    // The numbers, the third argument to the tenth; the addresses in hex.
    for (std::size_t i = 2; i < 10; ++i) {
        const char* text = call.arguments[i];
        warnings.add(i == 3 || i == 4 ? check_hex_text(argument_labels[i], text)
                                      : check_decimal_text(argument_labels[i], text));
    }
    // An unquoted name of two words, Night Flight, arrives as the program name Night and the extra
    // word Flight. The first warning quotes each extra word by itself, the second joins them to
    // the name and quotes the whole as one argument.
    if (!call.extra.empty()) {
        const std::size_t extra = call.extra.size();
        std::string words;
        std::string name(call.request.parameters.ProgramName);
        for (const char* word : call.extra) {
            if (!words.empty()) {
                words += ' ';
            }
            words += text::shell_word(word);
            name += ' ';
            name += word;
        }
        warnings.add("the " + std::to_string(extra) + " argument" + (extra == 1 ? "" : "s") +
                     " after the eleventh " + (extra == 1 ? "is" : "are") + " ignored: " + words);
        warnings.add("a program name with spaces is one argument only when quoted, as " +
                     text::shell_word(name));
    }
    const std::string_view name = call.request.parameters.ProgramName;
    if (name.size() > image::program_name_max) {
        // The byte looked at is the first one dropped, which exists because the name is longer
        // than the limit. UTF-8 bytes of the form 10xxxxxx continue a character: where C3 A9
        // straddles the limit, A9 & C0 is 80 and the cut splits it.
        const bool inside_character =
            (static_cast<unsigned char>(name[image::program_name_max]) & 0xC0) == 0x80;
        warnings.add("the program name is " + std::to_string(name.size()) +
                     " bytes long; only its first " + std::to_string(image::program_name_max) +
                     " are kept: " + text::shell_word(name.substr(0, image::program_name_max)) +
                     (inside_character ? ", and the cut falls inside a UTF-8 character" : ""));
    }
}

} // namespace quarlow::cli
