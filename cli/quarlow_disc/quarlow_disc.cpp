/*
 * Runs quarlow-disc from its arguments to its exit status. The options are read against the table
 * here, calls that need no disc made are answered first, and the rest become a DiscCall whose
 * request goes to make_disc. Progress and warnings are handed to that work as objects it reports
 * to, and its result alone decides the status at the end.
 */
#include "cli/quarlow_disc/quarlow_disc.hpp"

#include "cli/call_reader.hpp"
#include "cli/diagnostics.hpp"
#include "cli/quarlow_disc/call.hpp"
#include "cli/quarlow_disc/progress.hpp"
#include "cli/version.hpp"
#include "disc_making/make_disc.hpp"
#include "system/console.hpp"
#include "system/signals.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace quarlow::cli {

namespace {

constexpr std::string_view program = "quarlow-disc";
constexpr std::string_view version_line =
    "quarlow-disc (Quarlow " QUARLOW_VERSION ") - writes PC Engine CD-ROM discs\n";
constexpr std::string_view usage_text =
    "usage: quarlow-disc [options] DISC.cue DATA.iso [AUDIO ...]\n"
    "Writes the CUE sheet DISC.cue and the tracks beside it: track 1 audio, track 2 the data\n"
    "image DATA.iso, then each AUDIO (WAV, or raw CD audio named .raw, .pcm, .cdda or .bin).\n"
    "  (none)                split files, DISC (Track NN).bin, the data in raw MODE1/2352\n"
    "  --single              one file, DISC.bin, for the whole disc\n"
    "  --cooked              the data track is DATA.iso itself, MODE1/2048; nothing copied\n"
    "  --toc                 also DISC.toc, for cdrdao\n"
    "  --chd FILE            also FILE, a CHD of the disc, made by chdman\n"
    "  --first-track AUDIO   track 1's audio; without it, 4 seconds of silence\n"
    "  --second-data-track   end the disc with a second copy of the data track\n"
    "  --for PLAYER          the layout PLAYER takes (mednafen, mister, pocket, cdrdao, ...),\n"
    "                        and a layout it does not take refused\n"
    "  --table PATH          also a table of the tracks' places for a program: .inc, .s or\n"
    "                        .asm for an assembler, .h for C, .json\n"
    "  --depfile FILE        also FILE, a rule for make and ninja of the files on the inputs\n"
    "  --strict              write nothing where there is a warning, and end with status 1\n"
    "  --quiet               no progress line\n"
    "  --                    the end of the options\n"
    "  --help, -h            this text\n"
    "  --version             the version line\n"
    "More in man quarlow-disc.\n";

// Each row holds an option and, where it takes a value, what to say when the value is missing; an
// empty text marks a plain flag. The two further fields name an option it cannot stand beside and
// the reason given. Naming the pair in one row is enough: --cooked names --single, and --single
// has no row text of its own for it.
constexpr Option options_table[] = {
    {"--single", ""},
    {"--cooked", "", "--single", "one layout at a time: --single or --cooked"},
    {"--toc", ""},
    {"--second-data-track", ""},
    {"--first-track", "the option needs an audio file"},
    {"--strict", ""},
    {"--quiet", ""},
    {"--table", "the option needs a file"},
    {"--depfile", "the option needs a file"},
    {"--for", "the option needs a player"},
    {"--chd", "the option needs a file", "--cooked",
     "chdman stores no sectors of PREGAP and POSTGAP lines, so a CHD of --cooked would lose the "
     "data track's gaps: make it of the split files or of --single"},
};

constexpr std::string_view word_labels[] = {"DISC.cue", "DATA.iso", "AUDIO"};
// Two words are needed, the sheet and the data image, which read_disc_call counts on; the AUDIO
// words after them have no upper limit.
constexpr Usage usage = {.program = program,
                         .text = usage_text,
                         .help = {},
                         .labels = word_labels,
                         .needed = 2,
                         .most = SIZE_MAX};

} // namespace

int run_quarlow_disc(int argc, char** argv) {
    system::signals::prepare_process();
    // Not const, since judge_player_word may still turn the call into a refused one.
    Arguments arguments = read_arguments(options_table, argc, argv);
    // Answered before the player is judged, so --version prints its line even beside a --for that
    // names no player.
    if (arguments.asks == Asks::version) {
        return say_answer(program, version_line);
    }
    // Has to come before answer_without_run, which is where a refusal marked here ends the run.
    judge_player_word(arguments);
    if (const auto status = answer_without_run(usage, arguments, argc)) {
        return *status;
    }
    // Reached only by a call that answer_without_run let through.
    const DiscCall call = read_disc_call(arguments);
    ProgressLine progress(call.quiet);
    work::Warnings warnings = warnings_of(program);
    const work::Result result = disc_making::make_disc(call.request, progress, warnings);
    // A stopped run is told apart before the general failure below, and has its own report, which
    // takes the warnings too.
    if (result.failure == work::Failure::stopped) {
        return report_stopped(program, warnings);
    }
    return result.ok() ? EXIT_SUCCESS : report_failure(program, system::Stream::output, result);
}

} // namespace quarlow::cli
