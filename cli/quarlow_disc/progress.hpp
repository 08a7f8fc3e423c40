// What quarlow-disc shows on a terminal while it works, on standard error: how far the writing
// is, once it has taken a second, and what chdman is making while it takes its time over a large
// disc; each line gone again once its step is done. Nothing with --quiet, or off a terminal.
#pragma once

#include "disc_making/disc_request.hpp"

#include <chrono>
#include <cstdint>
#include <string>

namespace quarlow::cli {

class ProgressLine : public disc_making::DiscProgress {
public:
    explicit ProgressLine(bool quiet);

    void writing(std::uint64_t total) override;
    void wrote(std::uint64_t bytes) override;
    void written() override;
    void making_chd(const std::string& path) override;
    void made_chd() override;

private:
    bool shown_;
    bool drawn_ = false;
    std::uint64_t total_ = 0;
    std::uint64_t done_ = 0;
    std::chrono::steady_clock::time_point started_{};
    std::chrono::steady_clock::time_point last_{};
};

} // namespace quarlow::cli
