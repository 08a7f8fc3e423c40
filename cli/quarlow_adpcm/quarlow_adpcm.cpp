/*
 * Runs one call of the ADPCM maker from its command line to its exit status. Arguments become an
 * AdpcmCall; make_sound does the work its request asks for and fills the plan, from which
 * written_line builds the closing message. Version, a failed list and a call that is not to run
 * each return before make_sound. The messages stream is chosen from the request, so the request is
 * read before a failure is reported.
 */
#include "cli/quarlow_adpcm/quarlow_adpcm.hpp"

#include "cli/call_reader.hpp"
#include "cli/diagnostics.hpp"
#include "cli/quarlow_adpcm/call.hpp"
#include "cli/version.hpp"
#include "sound_making/make_sound.hpp"
#include "system/console.hpp"
#include "system/signals.hpp"
#include "text/format.hpp"

#include <cstdlib>
#include <string>
#include <string_view>

namespace quarlow::cli {

namespace {

constexpr std::string_view program = "quarlow-adpcm";
constexpr std::string_view version_line =
    "quarlow-adpcm (Quarlow " QUARLOW_VERSION ") - makes ADPCM for the PC Engine CD-ROM system\n";
constexpr std::string_view usage_text =
    "usage: quarlow-adpcm [options] IN OUT\n"
    "Writes OUT, the ADPCM that the ADPCM chip of the PC Engine CD-ROM system plays from its\n"
    "start, of the sound in IN (WAV, FLAC, Ogg, AIFF and what else libsndfile reads), its\n"
    "channels mixed and resampled to the chip's rate.\n"
    "  --rate N          the chip's rate code, 0 to 15: 32000 / (16 - N) samples a second\n"
    "                    (default 14, 16000)\n"
    "  --preview FILE    also FILE, a WAV of what the chip plays of OUT, 16-bit mono\n"
    "  --strict          write nothing where there is a warning, and end with status 1\n"
    "  --quiet           no line of what was written\n"
    "  @LIST             the words of the file LIST, one a line, in its place\n"
    "  --NAME=VALUE      an option and its value in one word\n"
    "  --                the end of the options\n"
    "  --help, -h        this text\n"
    "  --version         the version line\n"
    "More in man quarlow-adpcm.\n";

constexpr Option options_table[] = {
    {"--rate", "the option needs a rate code"},
    {"--preview", "the option needs a file"},
    {"--strict", ""},
    {"--quiet", ""},
};

constexpr std::string_view word_labels[] = {"IN", "OUT"};
// Both counts are 2, since read_adpcm_call sets in and out only for exactly two words.
constexpr Usage usage = {.program = program,
                         .text = usage_text,
                         .help = {},
                         .labels = word_labels,
                         .needed = 2,
                         .most = 2};

// Where OUT or the preview goes to standard output, it holds that alone; the text goes beside
// it, to standard error.
system::Stream messages_stream(const sound_making::SoundRequest& request) {
    return sound_making::writes_to_standard_output(request) ? system::Stream::errors
                                                            : system::Stream::output;
}

// What the run wrote, in one line.
std::string written_line(const sound_making::SoundRequest& request,
                         const sound_making::AdpcmPlan& plan) {
    // The string from rate_text lives until the whole expression ends, so its c_str stays valid
    // while format reads it.
    return std::string(request.out) + ": " + text::plural(plan.bytes(), "byte", "bytes") +
           text::format(", %.3f seconds at rate %u (%s), ", plan.seconds(), plan.rate_code,
                        sound_making::rate_text(plan.rate).c_str()) +
           text::plural(plan.sectors(), "sector", "sectors") + " of 2048 bytes\n";
}

} // namespace

int run_quarlow_adpcm(int argc, char** argv) {
    system::signals::prepare_process();
    Arguments arguments = read_arguments(options_table, argc, argv, Lists::read);
    if (arguments.asks == Asks::version) {
        return say_answer(program, version_line);
    }
    // Must come before answer_without_run, as a bad rate code turns the call into a refused one
    // here.
    const AdpcmCall call = read_adpcm_call(arguments);
    const system::Stream messages = messages_stream(call.request);
    if (!arguments.list_failure.ok()) {
        return report_failure(program, messages, arguments.list_failure);
    }
    // The two-word count in usage is judged here, so that make_sound is not reached with in and
    // out unset.
    if (const auto status = answer_without_run(usage, arguments, argc)) {
        return *status;
    }
    work::Warnings warnings = warnings_of(program);
    // Filled by make_sound, so it holds nothing to tell until the result is known to be good.
    sound_making::AdpcmPlan plan;
    const work::Result result = sound_making::make_sound(call.request, warnings, plan);
    // Tested before ok(), as a stopped run is not ok either and would be reported as a plain
    // failure.
    if (result.failure == work::Failure::stopped) {
        return report_stopped(program, warnings);
    }
    if (!result.ok()) {
        return report_failure(program, messages, result);
    }
    // Comes last, so that the line is told only of a run that succeeded.
    if (!call.quiet) {
        system::say(messages, written_line(call.request, plan));
    }
    return EXIT_SUCCESS;
}

} // namespace quarlow::cli
