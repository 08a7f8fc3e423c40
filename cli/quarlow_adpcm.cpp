/*
 * Turns a sound file into ADPCM for the chip, with a WAV preview where asked, and reports how it
 * went. The command line becomes a Call, and make_adpcm takes that through opening the sound,
 * planning, warning, opening the outputs, making and committing, in that order. Failures travel
 * back as a Result to run_quarlow_adpcm, which alone turns them into messages and an exit status.
 * Commit is reached only after both outputs have taken their last byte.
 */
#include "cli/quarlow_adpcm.hpp"

#include "cli/argument_values.hpp"
#include "cli/call_reader.hpp"
#include "cli/diagnostics.hpp"
#include "cli/output_set.hpp"
#include "cli/shell_word.hpp"
#include "cli/version.hpp"
#include "sound/adpcm.hpp"
#include "sound_making/adpcm_making.hpp"
#include "sound_making/sound_file.hpp"
#include "system/buffer.hpp"
#include "system/console.hpp"
#include "system/file_system.hpp"
#include "system/signals.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace quarlow {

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
constexpr Usage usage = {.program = program,
                         .text = usage_text,
                         .help = {},
                         .labels = word_labels,
                         .needed = 2,
                         .most = 2};

// The pointers stay null where the call gave nothing: in and out unless there are exactly two
// words, preview without --preview. make_adpcm needs in and out, so it must not run before
// answer_without_run has let the call through.
struct Call {
    const char* in = nullptr;
    const char* out = nullptr;
    const char* preview = nullptr;
    unsigned rate_code = sound::default_rate_code;
    bool strict = false;
    bool quiet = false;
    // The files behind each @LIST, kept so that no output is written over one of them.
    std::vector<file_system::Identity> lists;
};

// The call, from its options and words; a rate code that is none refuses it, as the call reader
// refuses a word.
Call read_adpcm_call(Arguments& arguments) {
    Call call;
    call.preview = arguments.last("--preview");
    call.strict = arguments.given("--strict");
    call.quiet = arguments.given("--quiet");
    call.lists = arguments.lists;
    if (const char* rate = arguments.last("--rate")) {
        // The block count parser serves here with the highest rate code as its limit. Code 15
        // gives 32000 / (16 - 15) = 32000 samples a second; 16 would make the divisor zero, so it
        // must not pass.
        const auto code = parse_block_count(rate, sound::highest_rate_code);
        if (code) {
            call.rate_code = static_cast<unsigned>(*code);
        } else if (arguments.asks == Asks::run) {
            // Only a call still set to run is refused, so an earlier refusal or a call for help
            // keeps its place. Nothing is reported here: run_quarlow_adpcm hands arguments to
            // answer_without_run.
            arguments.asks = Asks::refused;
            arguments.refused = "--rate";
            arguments.refusal = shell_word(rate) +
                                " is no rate code: the chip's are 0 to 15, for 32000 / (16 - N) "
                                "samples a second";
        }
    }
    if (arguments.words.size() == 2) {
        call.in = arguments.words[0];
        call.out = arguments.words[1];
    }
    return call;
}

// Where OUT or the preview goes to standard output, it holds that alone; the text goes beside
// it, to standard error.
Stream messages_stream(const Call& call) {
    // The null tests are needed because this runs before the count of words is judged.
    const bool to_output =
        (call.out != nullptr && file_system::is_standard_output(call.out)) ||
        (call.preview != nullptr && file_system::is_standard_output(call.preview));
    return to_output ? Stream::errors : Stream::output;
}

// The sound in IN, opened without waiting: a FIFO or a device is refused at once.
Result open_sound(const Call& call, file_system::File& file, file_system::Identity& identity,
                  sound_making::SoundFile& sound) {
    if (const Error error = file_system::open_to_look(call.in, file); error.failed()) {
        return failed(Failure::not_found, call.in, error);
    }
    file_system::Entry entry;
    if (const Error error = file_system::describe(file, entry); error.failed()) {
        return failed(Failure::cannot_read, call.in, error);
    }
    if (entry.kind != file_system::Kind::regular) {
        return failed(Failure::cannot_read, call.in, own_reason("it is no regular file"));
    }
    identity = entry.identity;
    if (const Error error = sound.open(file, entry.size); error.failed()) {
        // A reason in own marks a file whose content is no usable sound; without one, the error is
        // told as a failed read.
        return failed(error.own.empty() ? Failure::cannot_read : Failure::no_sound, call.in, error);
    }
    const sound_making::SoundFormat& format = sound.format();
    // Past this test the format's frames, channels and rate are all nonzero, which plan_adpcm can
    // count on.
    if (format.frames == 0 || format.channels == 0 || format.rate == 0) {
        return failed(Failure::no_sound, call.in,
                      own_reason("it has no samples (" + format.kind + ")"));
    }
    return {};
}

std::string number_text(double value, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// The chip's samples a second: whole, or to two decimals.
std::string rate_text(double rate) {
    // A rate survives the round trip through an integer only when it has no fraction. Rate code 14
    // gives 16000, shown as 16000 Hz; code 13 gives 32000 / 3, shown as 10666.67 Hz.
    const bool whole = rate == static_cast<double>(static_cast<long long>(rate));
    return number_text(rate, whole ? 0 : 2) + " Hz";
}

// What the run wrote, in one line.
std::string written_line(const Call& call, const sound_making::AdpcmPlan& plan) {
    return std::string(call.out) + ": " + std::to_string(plan.bytes()) + " bytes, " +
           number_text(plan.seconds(), 3) + " seconds at rate " + std::to_string(plan.rate_code) +
           " (" + rate_text(plan.rate) + "), " + std::to_string(plan.sectors()) + " sector" +
           (plan.sectors() == 1 ? "" : "s") + " of 2048 bytes\n";
}

std::string clipping_warning(const Call& call, const sound_making::AdpcmPlan& plan,
                             std::uint64_t clipped) {
    return std::string(call.in) + " goes past full scale at " + std::to_string(clipped) +
           " of its " + std::to_string(plan.samples) + " samples at " + rate_text(plan.rate) +
           ", which the chip plays at the end of its range: lower its level to keep its peaks";
}

void warn_of_length(const Call& call, const sound_making::AdpcmPlan& plan, Warnings& warnings) {
    // Exactly 65,536 bytes still fit and give no warning; that is 32 sectors of 2048 bytes, the
    // same limit the message gives for the opening sound.
    if (plan.bytes() > sound::adpcm_ram_bytes) {
        warnings.add(std::string(call.out) + " is " + std::to_string(plan.bytes()) +
                     " bytes, more than the 65,536 of the ADPCM RAM: a program can only stream "
                     "it from the disc, a piece at a time, and the boot loader's opening sound "
                     "takes 32 sectors at most");
    }
}

// The inputs, which neither output may be, by any name.
std::vector<Input> refused_inputs(const Call& call, const file_system::Identity& sound) {
    std::vector<Input> refused;
    // Has to stay first: make_adpcm rewrites the front entry's refusal for the preview.
    refused.push_back(
        input_at(call.in, sound,
                 "the ADPCM would go into " + std::string(call.in) + ", which it is made from"));
    for (const file_system::Identity& list : call.lists) {
        refused.push_back({list, "it would go into a list the call was read from", {}, {}});
    }
    return refused;
}

Result make_adpcm(const Call& call, Warnings& warnings, Stream messages) {
    file_system::File file;
    file_system::Identity identity;
    sound_making::SoundFile sound;
    if (const Result opened = open_sound(call, file, identity, sound); !opened.ok()) {
        return opened;
    }
    const sound_making::AdpcmPlan plan = sound_making::plan_adpcm(sound.format(), call.rate_code);
    // Each preview sample takes 2 bytes, 16-bit mono, so 1,000,000 samples need 2,000,000 bytes.
    // This is tested before an output is opened.
    if (call.preview != nullptr && 2 * plan.samples > sound_making::largest_wav_data) {
        return failed(Failure::cannot_create, call.preview,
                      own_reason("its " + std::to_string(2 * plan.samples) +
                                 " bytes of samples are more than a WAV file counts"));
    }
    warn_of_length(call, plan, warnings);
    if (call.strict) {
        // Whether the sound clips is known once it is resampled: a first reading tells.
        const sound_making::Making counted = sound_making::count_clipped(sound, plan);
        if (counted.failed == sound_making::Side::sound) {
            return failed(Failure::cannot_read, call.in, counted.error);
        }
        if (counted.failed != sound_making::Side::none) {
            return failed(Failure::cannot_make, call.out, counted.error);
        }
        if (counted.clipped > 0) {
            warnings.add(clipping_warning(call, plan, counted.clipped));
        }
        // Counts the length warning too, not only clipping. The stop comes before outputs is made,
        // so no output has been opened; its path and reason are empty, which is why
        // run_quarlow_adpcm gives it a report of its own.
        if (warnings.count > 0) {
            return failed(Failure::stopped, {}, {});
        }
    }
    // OUT and the preview are one set, all or nothing.
    const std::vector<Input> refused = refused_inputs(call, identity);
    // OUT is opened first and the preview second; the indexes 0 and 1 used for them below depend
    // on that order.
    Outputs outputs(program, call.preview != nullptr ? 2 : 1);
    if (const Result opened = outputs.open(call.out, refused, plan.bytes()); !opened.ok()) {
        return opened;
    }
    if (call.preview != nullptr) {
        std::vector<Input> preview_refused = refused;
        preview_refused.front().refusal =
            "the preview would go into " + std::string(call.in) + ", which it is made from";
        if (const Result opened = outputs.open(call.preview, preview_refused, plan.preview_bytes());
            !opened.ok()) {
            return opened;
        }
    }
    // A file written in place takes its bytes once they are all at hand.
    Output& adpcm = outputs.all()[0];
    const bool in_place = adpcm.file->writes_in_place();
    Buffer whole;
    std::size_t held = 0;
    // Making can fail halfway, on a read or in the resampler, and a file written in place would
    // then hold part of the sound. The whole ADPCM is held in memory until make_adpcm has
    // succeeded.
    if (in_place) {
        if (const Error error = whole.allocate(static_cast<std::size_t>(plan.bytes()));
            error.failed()) {
            return failed(Failure::no_memory, call.out, error);
        }
    }
    // Shared by the two writers below: write_output's result is kept here, since a writer can only
    // return true or false. A false comes back as Side::write, and the reason is then taken from
    // here.
    Result failure;
    sound_making::AdpcmWrites writes;
    writes.adpcm = [&](std::span<const std::uint8_t> bytes) {
        if (in_place) {
            // Needs pieces that add up to no more than plan.bytes(), the size of whole; held is
            // where the next one goes.
            std::copy(bytes.begin(), bytes.end(), whole.bytes().begin() + static_cast<long>(held));
            held += bytes.size();
            return true;
        }
        failure = write_output(adpcm, bytes);
        return failure.ok();
    };
    if (call.preview != nullptr) {
        writes.preview = [&](std::span<const std::uint8_t> bytes) {
            failure = write_output(outputs.all()[1], bytes);
            return failure.ok();
        };
    }
    const sound_making::Making made = sound_making::make_adpcm(sound, plan, {}, writes);
    switch (made.failed) {
    case sound_making::Side::none:
        break;
    case sound_making::Side::sound:
        return failed(Failure::cannot_read, call.in, made.error);
    case sound_making::Side::resampler:
        return failed(Failure::cannot_make, call.out, made.error);
    case sound_making::Side::write:
        // In the in-place case this comes from the preview alone, as the ADPCM writer there does
        // not fail.
        return failure;
    }
    if (in_place) {
        if (const Result wrote = write_output(adpcm, whole.bytes().first(held)); !wrote.ok()) {
            return wrote;
        }
    }
    // With --strict a clipped sound has already stopped the run, so this is for the other calls,
    // where the clipping is known only now.
    if (!call.strict && made.clipped > 0) {
        warnings.add(clipping_warning(call, plan, made.clipped));
    }
    if (const Result committed = outputs.commit(); !committed.ok()) {
        return committed;
    }
    // Told after commit, so the line is not printed for a set that failed to get in place.
    if (!call.quiet) {
        say(messages, written_line(call, plan));
    }
    return {};
}

} // namespace

int run_quarlow_adpcm(int argc, char** argv) {
    signals::prepare_process();
    Arguments arguments = read_arguments(options_table, argc, argv, Lists::read);
    if (arguments.asks == Asks::version) {
        return say_answer(program, version_line);
    }
    const Call call = read_adpcm_call(arguments);
    const Stream messages = messages_stream(call);
    if (!arguments.list_failure.ok()) {
        return report_failure(program, messages, arguments.list_failure);
    }
    if (const auto status = answer_without_run(usage, arguments, argc)) {
        return *status;
    }
    Warnings warnings{program};
    const Result result = make_adpcm(call, warnings, messages);
    if (result.failure == Failure::stopped) {
        return report_stopped(warnings);
    }
    return result.ok() ? EXIT_SUCCESS : report_failure(program, messages, result);
}

} // namespace quarlow
