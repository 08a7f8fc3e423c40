/*
 * Draws the progress of a disc's making on standard error, over one terminal line that is
 * rewritten in place. A writing step goes through writing, then wrote for each piece, then
 * written; the CHD step through making_chd and made_chd. Whether anything is drawn is settled
 * once, in the constructor.
 */
#include "cli/quarlow_disc/progress.hpp"

#include "system/console.hpp"

namespace quarlow::cli {

namespace {

constexpr auto progress_after = std::chrono::seconds(1);
constexpr auto progress_every = std::chrono::milliseconds(200);

} // namespace

ProgressLine::ProgressLine(bool quiet)
    : shown_(!quiet && system::is_terminal(system::Stream::errors)) {}

void ProgressLine::writing(std::uint64_t total) {
    total_ = total;
    done_ = 0;
    drawn_ = false;
    started_ = std::chrono::steady_clock::now();
    // The clock's zero point, so that the first line waits only for progress_after.
    last_ = {};
}

void ProgressLine::wrote(std::uint64_t bytes) {
    // Counted before the tests below, so that pieces passed over in silence still show in the next
    // line drawn.
    done_ += bytes;
    if (!shown_) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - started_ < progress_after || now - last_ < progress_every) {
        return;
    }
    last_ = now;
    drawn_ = true;
    // The shift by 20 turns bytes into whole MiB, rounded down: 3670016 bytes, or 3.5 MiB, show as
    // 3.
    system::say(system::Stream::errors, "\rquarlow-disc: " + std::to_string(done_ >> 20) + " of " +
                                            std::to_string(total_ >> 20) + " MiB written");
}

void ProgressLine::written() {
    // A step that ended within the first second drew nothing, so there is nothing to erase.
    if (drawn_) {
        system::say(system::Stream::errors, "\r\033[K");
        drawn_ = false;
    }
}

void ProgressLine::making_chd(const std::string& path) {
    if (shown_) {
        system::say(system::Stream::errors, "quarlow-disc: chdman is making " + path);
    }
}

void ProgressLine::made_chd() {
    if (shown_) {
        system::say(system::Stream::errors, "\r\033[K");
    }
}

} // namespace quarlow::cli
