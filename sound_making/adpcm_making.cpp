/*
 * Turns an open sound into packed ADPCM bytes and, for a preview, into PCM decoded back from those
 * same bytes. The plan fixes the sample count first, and resample_for then hands exactly that many
 * mono samples, a piece at a time, to a callback unless something fails. count_clipped and
 * make_adpcm both go through it, so their clipping counts agree. It rewinds the sound each time,
 * so one SoundFile can be counted first and encoded afterwards. A write failure comes back with an
 * empty error, as the callback's owner holds the reason.
 */
#include "sound_making/adpcm_making.hpp"

#include "sound/plain_encoder.hpp"
#include "sound_making/resampler.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quarlow::sound_making {

namespace {

// The samples of a piece: the memory is the same for a sound of any length.
constexpr std::size_t piece_samples = 16384;

// Full scale mapped to the chip's range: -1 to 0, 0 to 2048, +1 to 4096.
constexpr double full_scale = 2048;

// Exactly 1.0 or -1.0 is still within full scale and does not count as clipped.
bool past_full_scale(float sample) {
    return sample > 1.0F || sample < -1.0F;
}

void put_le(std::uint8_t* at, std::uint32_t value, unsigned bytes) {
    for (unsigned i = 0; i < bytes; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

} // namespace

std::uint64_t AdpcmPlan::sectors() const {
    return (bytes() + sector_bytes - 1) / sector_bytes;
}

unsigned AdpcmPlan::preview_rate() const {
    return static_cast<unsigned>(std::lround(rate));
}

std::uint64_t AdpcmPlan::preview_bytes() const {
    return preview_header_size + 2 * samples;
}

// The sound's rate must not be zero, as it divides here. With 1000 frames at 44,100 Hz and a plan
// rate of 8,000, exact is about 181.4, rounded to 181 and then raised to 182: bytes() halves the
// count and would drop an odd sample.
AdpcmPlan plan_adpcm(const SoundFormat& format, unsigned rate_code) {
    AdpcmPlan plan;
    plan.rate_code = rate_code;
    plan.rate = sound::sample_rate(rate_code);
    const double exact = static_cast<double>(format.frames) * plan.rate / format.rate;
    plan.samples = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::llround(exact)));
    plan.samples += plan.samples % 2;
    return plan;
}

std::array<std::uint8_t, preview_header_size> preview_header(const AdpcmPlan& plan) {
    // The cap keeps 36 + data, written below, from wrapping past 32 bits. make_sound refuses a
    // preview that long before it gets here.
    const auto data = static_cast<std::uint32_t>(std::min(2 * plan.samples, largest_wav_data));
    const unsigned rate = plan.preview_rate();
    std::array<std::uint8_t, preview_header_size> header{};
    std::uint8_t* at = header.data();
    // text and number both move at forward, so the calls below must stay in the order of the
    // header's fields and fill its 44 bytes.
    const auto text = [&](const char(&word)[5]) {
        std::copy_n(word, 4, at);
        at += 4;
    };
    const auto number = [&](std::uint32_t value, unsigned bytes) {
        put_le(at, value, bytes);
        at += bytes;
    };
    text("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
    number(36 + data, 4);
    text("WAVE");
    text("fmt ");
    number(16, 4);
    number(1, 2); // PCM
    number(1, 2); // one channel
    number(rate, 4);
    number(2 * rate, 4); // bytes a second
    number(2, 2);        // bytes a frame
    number(16, 2);       // bits a sample
    text("data");
    number(data, 4);
    return header;
}

Making resample_for(SoundFile& sound, const AdpcmPlan& plan,
                    const std::function<bool(std::span<const float>)>& take) {
    if (const system::Error error = sound.rewind(); error.failed()) {
        return {Side::sound, error};
    }
    const unsigned channels = sound.format().channels;
    // More channels mean fewer frames a read, 8192 for stereo, so frames stays near piece_samples
    // floats. channels must not be zero.
    const std::size_t frames_room = std::max<std::size_t>(1, piece_samples / channels);
    std::vector<float> frames(frames_room * channels);
    std::vector<float> mono(frames_room);
    std::vector<float> resampled(piece_samples);
    Resampler resampler;
    if (const system::Error error = resampler.start(sound.format().rate, plan.rate);
        error.failed()) {
        return {Side::resampler, error};
    }
    std::uint64_t given = 0;
    float last = 0;
    // The plan's samples and no more.
    const auto give = [&](std::span<const float> samples) {
        // The resampler may make more than the plan holds. The excess is cut off here, and once
        // the plan is full further calls succeed without reaching take.
        samples = samples.first(static_cast<std::size_t>(
            std::min<std::uint64_t>(samples.size(), plan.samples - given)));
        if (samples.empty()) {
            return true;
        }
        given += samples.size();
        last = samples.back();
        return take(samples);
    };
    // Everything resampled from input, or at the end (input empty) what is left.
    const auto feed = [&](std::span<const float> input) -> Making {
        // Empty input means "drain the resampler", so the read loop below must stop at got == 0
        // rather than feed nothing.
        const bool ending = input.empty();
        for (;;) {
            std::size_t used = 0;
            std::size_t made = 0;
            if (const system::Error error = resampler.take(input, resampled, used, made);
                error.failed()) {
                return {Side::resampler, error};
            }
            if (!give(std::span(resampled).first(made))) {
                return {Side::write, {}};
            }
            input = input.subspan(used);
            if ((ending && made == 0) || (!ending && input.empty())) {
                return {};
            }
            if (used == 0 && made == 0) {
                return {Side::resampler,
                        system::own_reason("libsoxr took no sample and gave none")};
            }
        }
    };
    for (;;) {
        std::size_t got = 0;
        if (const system::Error error = sound.read(frames, got); error.failed()) {
            return {Side::sound, error};
        }
        if (got == 0) {
            break;
        }
        // The mix is the mean of the channels: 0.5 and -0.25 give 0.125, and channels within full
        // scale cannot clip by being added.
        for (std::size_t i = 0; i < got; ++i) {
            float sum = 0;
            for (unsigned c = 0; c < channels; ++c) {
                sum += frames[i * channels + c];
            }
            mono[i] = sum / static_cast<float>(channels);
        }
        if (Making fed = feed(std::span(mono).first(got)); fed.failed != Side::none) {
            return fed;
        }
    }
    if (Making fed = feed({}); fed.failed != Side::none) {
        return fed;
    }
    // A sound that ends before its frames said holds its last sample to the planned end.
    while (given < plan.samples) {
        // This also supplies the extra sample of a plan rounded up to even. last is still 0, the
        // middle of the range, if nothing was resampled, and give cuts the final piece to what is
        // missing.
        std::fill(resampled.begin(), resampled.end(), last);
        if (!give(resampled)) {
            return {Side::write, {}};
        }
    }
    return {};
}

Making count_clipped(SoundFile& sound, const AdpcmPlan& plan) {
    std::uint64_t clipped = 0;
    Making making = resample_for(sound, plan, [&](std::span<const float> samples) {
        clipped += static_cast<std::uint64_t>(std::ranges::count_if(samples, past_full_scale));
        return true;
    });
    making.clipped = clipped;
    return making;
}

Making make_adpcm(SoundFile& sound, const AdpcmPlan& plan, const AdpcmSettings& settings,
                  const AdpcmWrites& writes) {
    sound::SearchEncoder search(settings.search);
    sound::PlainEncoder plain;
    sound::Decoder decoder;
    std::vector<sound::Target> targets(piece_samples);
    // Room for one nibble waiting at the front, a full piece, and those the search held back for
    // its look-ahead. The buffers below take their sizes from this one.
    std::vector<std::uint8_t> nibbles(piece_samples + sound::search::longest_look_ahead + 1);
    std::vector<std::uint8_t> bytes(nibbles.size() / 2 + 1);
    std::vector<std::uint16_t> values(2 * bytes.size());
    std::vector<std::uint8_t> pcm(2 * values.size());
    if (writes.preview) {
        const auto header = preview_header(plan);
        if (!writes.preview(header)) {
            return {Side::write, {}};
        }
    }
    // Nibbles decided before, an odd one left at the front for the next pair.
    std::size_t waiting = 0;
    // With one nibble waiting and 4 decided, all is 5: two bytes are packed and the fifth nibble
    // moves to the front. The move has to follow the packing, because it overwrites nibbles[0].
    const auto put = [&](std::size_t decided) {
        const std::size_t all = waiting + decided;
        const std::size_t count = all / 2;
        sound::pack_nibbles(std::span(nibbles).first(2 * count), std::span(bytes).first(count));
        waiting = all % 2;
        if (waiting != 0) {
            nibbles[0] = nibbles[all - 1];
        }
        if (count == 0) {
            return true;
        }
        if (!writes.adpcm(std::span(bytes).first(count))) {
            return false;
        }
        if (!writes.preview) {
            return true;
        }
        // One decoder serves the whole sound, so its state carries over from piece to piece as the
        // encoder's does.
        decoder.decode(std::span(bytes).first(count), std::span(values).first(2 * count));
        for (std::size_t i = 0; i < 2 * count; ++i) {
            put_le(&pcm[2 * i], static_cast<std::uint16_t>(sound::pcm_of(values[i])), 2);
        }
        return writes.preview(std::span(pcm).first(4 * count));
    };
    std::uint64_t clipped = 0;
    Making making = resample_for(sound, plan, [&](std::span<const float> samples) {
        for (std::size_t i = 0; i < samples.size(); ++i) {
            clipped += past_full_scale(samples[i]) ? 1 : 0;
            targets[i] = sound::target_of(full_scale + full_scale * samples[i]);
        }
        const auto some = std::span(targets).first(samples.size());
        const auto into = std::span(nibbles).subspan(waiting);
        std::size_t decided = some.size();
        if (settings.plain) {
            plain.encode(some, into);
        } else {
            // The search can decide a different number of nibbles than it got targets, so put goes
            // by its count and not by the piece's size.
            decided = search.encode(some, into);
        }
        return put(decided);
    });
    making.clipped = clipped;
    // finish gives the nibbles the search still held back, and is not called after a failure. The
    // plain encoder holds none, and since plan.samples is even no single nibble is left waiting at
    // the end.
    if (making.failed == Side::none &&
        !put(settings.plain ? 0 : search.finish(std::span(nibbles).subspan(waiting)))) {
        making.failed = Side::write;
    }
    return making;
}

} // namespace quarlow::sound_making
