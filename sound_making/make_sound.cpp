/*
 * Carries out one request from the input's path to committed output files. The order matters: the
 * sound is opened and checked, the plan made, and the refusals and strict warnings settled before
 * an output is opened, so a stopped call leaves the outputs alone. make_adpcm then does the work
 * through two callbacks that write the ADPCM and the preview, and commit_outputs comes last, after
 * every write has succeeded. Warnings gather in the caller's object along the way, and failures
 * are turned into a kind, a path and a reason.
 */
#include "sound_making/make_sound.hpp"

#include "sound_making/sound_file.hpp"
#include "system/buffer.hpp"
#include "system/output_set.hpp"
#include "text/format.hpp"
#include "work/inputs.hpp"
#include "work/outputs.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace quarlow::sound_making {

namespace file_system = system::file_system;
using work::failed;
using work::Failure;
using work::Result;

namespace {

// The sound in IN, opened without waiting: a FIFO or a device is refused at once.
Result open_sound(const SoundRequest& request, work::Source& source, SoundFile& sound) {
    if (const Result opened = work::open_regular_input(
            request.in, source,
            [](const file_system::Entry&) { return std::string("it is no regular file"); });
        !opened.ok()) {
        return opened;
    }
    // An error with no text of its own is reported as a failed read of IN. One that brings its own
    // text means the file was read but holds no usable sound.
    if (const system::Error error = sound.open(source.file, source.entry.size); error.failed()) {
        return failed(error.own.empty() ? Failure::cannot_read : Failure::no_sound, request.in,
                      error);
    }
    const SoundFormat& format = sound.format();
    // plan_adpcm divides by the rate and resample_for by the channels, so zeros have to be refused
    // here.
    if (format.frames == 0 || format.channels == 0 || format.rate == 0) {
        return failed(Failure::no_sound, request.in,
                      system::own_reason("it has no samples (" + format.kind + ")"));
    }
    return {};
}

std::string clipping_warning(const SoundRequest& request, const AdpcmPlan& plan,
                             std::uint64_t clipped) {
    return std::string(request.in) + " goes past full scale at " + std::to_string(clipped) +
           " of its " + std::to_string(plan.samples) + " samples at " + rate_text(plan.rate) +
           ", which the chip plays at the end of its range: lower its level to keep its peaks";
}

void warn_of_length(const SoundRequest& request, const AdpcmPlan& plan, work::Warnings& warnings) {
    // Exactly 65,536 bytes, which is 131,072 samples, still fits and gives no warning.
    if (plan.bytes() > sound::adpcm_ram_bytes) {
        warnings.add(std::string(request.out) + " is " + std::to_string(plan.bytes()) +
                     " bytes, more than the 65,536 of the ADPCM RAM: a program can only stream "
                     "it from the disc, a piece at a time, and the boot loader's opening sound "
                     "takes 32 sectors at most");
    }
}

// The inputs, which neither output may be, by any name.
std::vector<system::Input> sound_inputs_refused(const SoundRequest& request,
                                                const work::Source& source, std::string_view what) {
    const work::Source* const sources[] = {&source};
    std::vector<system::Input> refused = work::refused_inputs(what, sources);
    // The lists are compared by file identity and not by path, so another name for the same file
    // is refused too.
    for (const file_system::Identity& list : request.lists) {
        refused.push_back({list, "it would go into a list the call was read from", {}, {}});
    }
    return refused;
}

// The strict mode's first reading: whether the sound clips is known once it is resampled.
Result stop_at_warnings(const SoundRequest& request, SoundFile& sound, const AdpcmPlan& plan,
                        work::Warnings& warnings) {
    // This reads and resamples the whole sound once without writing. It runs even if the length
    // warning is already there, so the user sees both warnings before the call stops.
    const Making counted = count_clipped(sound, plan);
    if (counted.failed == Side::sound) {
        return failed(Failure::cannot_read, request.in, counted.error);
    }
    if (counted.failed != Side::none) {
        return failed(Failure::cannot_make, request.out, counted.error);
    }
    if (counted.clipped > 0) {
        warnings.add(clipping_warning(request, plan, counted.clipped));
    }
    // The count covers whatever warnings already held, not just clipping, so a sound that is
    // merely too long stops a strict call as well.
    if (warnings.count > 0) {
        return failed(Failure::stopped, {}, {});
    }
    return {};
}

// OUT and the preview, opened as one set, all or nothing.
Result open_outputs(const SoundRequest& request, const work::Source& source, const AdpcmPlan& plan,
                    system::OutputSet& outputs) {
    // The ADPCM is opened before the preview because make_sound takes them as outputs[0] and
    // outputs[1]. The planned sizes are passed along, known before a sample is encoded.
    if (const Result opened = work::open_output(
            outputs, request.out, sound_inputs_refused(request, source, "ADPCM"), plan.bytes());
        !opened.ok()) {
        return opened;
    }
    if (request.preview == nullptr) {
        return {};
    }
    return work::open_output(outputs, request.preview,
                             sound_inputs_refused(request, source, "preview"),
                             plan.preview_bytes());
}

} // namespace

std::string rate_text(double rate) {
    // The cast drops the fraction, so only a whole rate compares equal: 8000 prints as "8000 Hz",
    // 7812.5 as "7812.50 Hz".
    const bool whole = rate == static_cast<double>(static_cast<long long>(rate));
    return text::format(whole ? "%.0f Hz" : "%.2f Hz", rate);
}

Result make_sound(const SoundRequest& request, work::Warnings& warnings, AdpcmPlan& plan) {
    work::Source source;
    SoundFile sound;
    if (const Result opened = open_sound(request, source, sound); !opened.ok()) {
        return opened;
    }
    plan = plan_adpcm(sound.format(), request.rate_code);
    // Each sample takes 2 bytes, so the longest plan a preview allows is 2,147,483,628 samples.
    // Without a preview this limit does not apply.
    if (request.preview != nullptr && 2 * plan.samples > largest_wav_data) {
        return failed(Failure::cannot_create, request.preview,
                      system::own_reason("its " + std::to_string(2 * plan.samples) +
                                         " bytes of samples are more than a WAV file counts"));
    }
    warn_of_length(request, plan, warnings);
    if (request.strict) {
        if (const Result stopped = stop_at_warnings(request, sound, plan, warnings);
            !stopped.ok()) {
            return stopped;
        }
    }
    system::OutputSet outputs(request.preview != nullptr ? 2 : 1);
    if (const Result opened = open_outputs(request, source, plan, outputs); !opened.ok()) {
        return opened;
    }
    // A file written in place takes its bytes once they are all at hand.
    system::OutputFile& adpcm = outputs[0];
    const bool in_place = adpcm.writes_in_place();
    system::Buffer whole;
    std::size_t held = 0;
    // The buffer takes the full planned size up front, so a lack of memory shows before any
    // encoding. Other outputs are written piece by piece and need no such buffer.
    if (in_place) {
        if (const system::Error error = whole.allocate(static_cast<std::size_t>(plan.bytes()));
            error.failed()) {
            return failed(Failure::no_memory, request.out, error);
        }
    }
    Result failure;
    AdpcmWrites writes;
    writes.adpcm = [&](std::span<const std::uint8_t> bytes) {
        if (in_place) {
            // held cannot pass the buffer's end: the encoder gives one byte for two samples, and
            // resample_for stops at plan.samples.
            std::ranges::copy(bytes, whole.bytes().begin() + static_cast<std::ptrdiff_t>(held));
            held += bytes.size();
            return true;
        }
        failure = work::write_output(adpcm, bytes);
        return failure.ok();
    };
    if (request.preview != nullptr) {
        writes.preview = [&](std::span<const std::uint8_t> bytes) {
            failure = work::write_output(outputs[1], bytes);
            return failure.ok();
        };
    }
    // This rewinds the sound, so it starts at the first frame even after the strict mode's
    // reading.
    const Making made = make_adpcm(sound, plan, {}, writes);
    switch (made.failed) {
    case Side::none:
        break;
    case Side::sound:
        return failed(Failure::cannot_read, request.in, made.error);
    case Side::resampler:
        return failed(Failure::cannot_make, request.out, made.error);
    // made.error is empty here; the callback that returned false has already put the reason in
    // failure.
    case Side::write:
        return failure;
    }
    if (in_place) {
        if (const Result wrote = work::write_output(adpcm, whole.bytes().first(held));
            !wrote.ok()) {
            return wrote;
        }
    }
    // A strict call that gets this far was counted before and had no clipping, so the warning is
    // left to the other calls.
    if (!request.strict && made.clipped > 0) {
        warnings.add(clipping_warning(request, plan, made.clipped));
    }
    return work::commit_outputs(outputs, warnings);
}

// A null path counts as not being standard output, so a request without a preview can be asked
// too.
bool writes_to_standard_output(const SoundRequest& request) {
    return (request.out != nullptr && file_system::is_standard_output(request.out)) ||
           (request.preview != nullptr && file_system::is_standard_output(request.preview));
}

} // namespace quarlow::sound_making
