/*
 * Runs one libsoxr stream of mono floats from one rate to another. start creates the stream that
 * take then feeds, so it comes first and is called once; the destructor frees it. Errors from
 * libsoxr come back as reasons in words.
 */
#include "sound_making/resampler.hpp"

#include <soxr.h>

namespace quarlow::sound_making {

Resampler::~Resampler() {
    if (resampler_ != nullptr) {
        soxr_delete(resampler_);
    }
}

system::Error Resampler::start(double from_rate, double to_rate) {
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1); // the run's own thread alone
    soxr_error_t error = nullptr;
    resampler_ = soxr_create(from_rate, to_rate, 1, &error, &io, &quality, &runtime);
    if (error != nullptr || resampler_ == nullptr) {
        return system::own_reason(std::string("libsoxr cannot resample it: ") +
                                  (error != nullptr ? error : "no resampler"));
    }
    return {};
}

system::Error Resampler::take(std::span<const float> input, std::span<float> output,
                              std::size_t& used, std::size_t& made) {
    used = 0;
    made = 0;
    // A null input tells libsoxr that the sound has ended, so it hands out the samples it still
    // holds; used stays at the 0 set above.
    const soxr_error_t error =
        input.empty()
            ? soxr_process(resampler_, nullptr, 0, nullptr, output.data(), output.size(), &made)
            : soxr_process(resampler_, input.data(), input.size(), &used, output.data(),
                           output.size(), &made);
    if (error != nullptr) {
        return system::own_reason(std::string("libsoxr failed: ") + error);
    }
    return {};
}

} // namespace quarlow::sound_making
