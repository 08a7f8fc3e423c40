// Why a step failed: the system's error number, or a reason of the tool's own, in words that the
// error carries itself, so that no reason outlives its text. The empty one stands for no
// failure. Every call that can fail returns one, and every one is looked at.
#pragma once

#include <string>

namespace quarlow::system {

struct [[nodiscard]] Error {
    int number = 0;  // an errno value, where the system refused
    std::string own; // otherwise the tool's own reason, in plain words

    Error() = default;
    explicit Error(int system_number) : number(system_number) {}

    bool failed() const { return number != 0 || !own.empty(); }
};

// The reason the system gave for the call that just failed; never empty.
Error last_error();

inline Error own_reason(std::string words) {
    Error error;
    error.own = std::move(words);
    return error;
}

// The reason in words: the system's own text for its number, or the tool's.
std::string reason_text(const Error& error);

} // namespace quarlow::system
