/*
 * Runs one call of the image maker from its command line to its exit status. The words become
 * Arguments, from which read_quarlow_call builds the request; the work is then done by
 * make_tables_alone or make_image, and its Result decides the status. The same arguments object
 * runs through the whole sequence, since read_quarlow_call can turn a call to run into a refused
 * one, which answer_without_run then answers. The request also settles which stream takes the
 * title line and the failure reports, so it has to be read before either is told.
 */
#include "cli/quarlow/quarlow.hpp"

#include "cli/call_reader.hpp"
#include "cli/diagnostics.hpp"
#include "cli/quarlow/call.hpp"
#include "cli/version.hpp"
#include "system/console.hpp"
#include "system/signals.hpp"
#include "track_making/make_track.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace quarlow::cli {

namespace {

constexpr std::string_view program = "quarlow";
// Ends in an empty line because it stands above the messages of a run, and --version prints it as
// it is.
constexpr std::string_view title_line =
    "Quarlow " QUARLOW_VERSION " - makes PC Engine CD-ROM images\n\n";
constexpr std::string_view usage_text =
    "usage: quarlow rom.raw cdrom.iso BlockToLoad LoadAddressHex StartAddressHex MPR2 MPR3 MPR4 "
    "MPR5 MPR6 \"Program Name (16 char max)\"\nFile needed: ipl.bin\n\n";
// The figures here have to agree with what the call reader and the work accept: the default rate
// code 14, for one, gives 32000 / (16 - 14) = 16000 samples a second.
constexpr std::string_view help_text =
    "BlockToLoad and MPR2 to MPR6 are decimal (MPR values 0 to 7 select the CD-ROM RAM banks\n"
    "$80 to $87); LoadAddressHex and StartAddressHex are hexadecimal, with or without a 0x or\n"
    "$ prefix. The program name keeps its first 16 bytes; quote it when it has spaces.\n"
    "ipl.bin, the boot-area template, is read from the current working folder.\n"
    "\n"
    "Options, before the eleven arguments:\n"
    "  --strict          end with status 1 before writing anything where there is a warning\n"
    "  --ipl FILE        take the boot-area template from FILE instead of ipl.bin\n"
    "  --quiet           no title line\n"
    "  --add FILE        put FILE on the track after the ROM and the files added before it\n"
    "  --reserve BLOCKS  give the file added just before it, or the ROM before any --add,\n"
    "                    that many blocks, so that the files after it keep their sectors\n"
    "  --symbol NAME     the tables name the file added just before it, or the ROM before any\n"
    "                    --add, NAME (NAME_SECTOR, ...) instead of after its file\n"
    "  --table FILE      write the sectors of every file: .inc, .s or .asm for an assembler,\n"
    "                    .h for C, .json; without the eleven arguments, the tables alone\n"
    "  --table-in FILE   fill the QRLTABLE area in the image's copy of FILE\n"
    "  --opening-sound FILE\n"
    "                    have the boot loader play FILE, an added file of ADPCM, while it loads\n"
    "  --opening-rate N  the sound's rate code, 0 to 15: 32000 / (16 - N) samples a second\n"
    "                    (default 14, 16000)\n"
    "  --opening-repeat  play it again and again\n"
    "  --opening-picture FILE\n"
    "                    have it show FILE, an added file: the palettes, the background\n"
    "                    attribute table, then the tiles, which go to\n"
    "  --opening-picture-address HEX\n"
    "                    this address in video memory\n"
    "  @LIST             the words of the file LIST, one a line, in its place\n"
    "  --NAME=VALUE      an option and its value in one word\n"
    "  --                the end of the options, for a ROM whose name begins with - or @\n"
    "  --help, -h        this text\n"
    "  --version         the title line and an empty line\n"
    "\n"
    "quarlow-info IMAGE reads an image back and prints the command that makes it "
    "again.\n" QUARLOW_GUIDE_PLACES;

// The options, as the call reader takes them.
constexpr Option options_table[] = {
    {"--strict", ""},
    {"--quiet", ""},
    {"--ipl", "the option needs a file"},
    {"--add", "the option needs a file"},
    {"--reserve", "the option needs a number of blocks"},
    {"--symbol", "the option needs a name"},
    {"--table", "the option needs a file"},
    {"--table-in", "the option needs a file"},
    {"--opening-sound", "the option needs a file"},
    {"--opening-rate", "the option needs a rate code"},
    {"--opening-repeat", ""},
    {"--opening-picture", "the option needs a file"},
    {"--opening-picture-address", "the option needs an address"},
};

// The words after the eleventh are ignored, each with a warning, but for one of the options,
// which read_quarlow_call refuses; among the eleven, a word is the argument it stands for.
constexpr Usage usage = {.program = program,
                         .text = usage_text,
                         .help = help_text,
                         .labels = argument_labels,
                         .needed = quarlow_argument_count,
                         .most = SIZE_MAX,
                         .missing_told_with_options = true,
                         .refuses_late_options = false};

// Where the image or a table goes to standard output, it holds that alone; the text goes beside
// it, to standard error.
system::Stream messages_stream(const track_making::TrackRequest& request) {
    return track_making::writes_to_standard_output(request) ? system::Stream::errors
                                                            : system::Stream::output;
}

} // namespace

int run_quarlow(int argc, char** argv) {
    system::signals::prepare_process();
    Arguments arguments = read_arguments(options_table, argc, argv, Lists::read);
    // --version returns here, ahead of the title line below, which would otherwise print the same
    // text twice.
    if (arguments.asks == Asks::version) {
        return say_answer(program, title_line);
    }
    const QuarlowCall call = read_quarlow_call(arguments, options_table);
    const system::Stream messages = messages_stream(call.request);
    // Told before the call is judged, so a refused call shows the title line too, unless --quiet
    // was given.
    if (!call.quiet) {
        system::say(messages, title_line);
    }
    // A list that failed is reported ahead of answer_without_run, so its own reason is told and
    // not a complaint about missing words.
    if (!arguments.list_failure.ok()) {
        return report_failure(program, messages, arguments.list_failure);
    }
    work::Warnings warnings = warnings_of(program);
    work::Result result;
    // Without the eleven arguments the count in usage is not met, so a call for tables alone has
    // to be taken before answer_without_run sees it. The test of asks keeps a call for help, or
    // one that was refused, out of this branch.
    if (call.request.tables_only && arguments.asks == Asks::run) {
        result = track_making::make_tables_alone(call.request, warnings);
    } else if (const auto status = answer_without_run(usage, arguments, argc)) {
        return *status;
    } else {
        // Reached only with a call that is to make an image; the tables-alone branch skips these
        // warnings, which are on the text of arguments it does not have.
        warn_of_call(call, warnings);
        result = track_making::make_image(call.request, warnings);
    }
    // Tested before ok(), as a run stopped for its warnings is not ok either and would be reported
    // as a plain failure.
    if (result.failure == work::Failure::stopped) {
        return report_stopped(program, warnings);
    }
    return result.ok() ? EXIT_SUCCESS : report_failure(program, messages, result);
}

} // namespace quarlow::cli
