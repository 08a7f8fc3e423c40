// Why a step failed: the system's error number, or a reason of the tool's own. The empty one
// stands for no failure. Every call that can fail returns one, and every one is looked at.
#pragma once

namespace quarlow {

struct [[nodiscard]] Error {
    int number = 0;            // an errno value, where the system refused
    const char* own = nullptr; // otherwise the tool's own reason, in plain words

    bool failed() const { return number != 0 || own != nullptr; }
};

// The reason the system gave for the call that just failed; never empty.
Error last_error();

inline Error own_reason(const char* words) {
    return Error{0, words};
}

// The reason in words: the system's own text for its number, or the tool's.
const char* reason_text(const Error& error);

} // namespace quarlow
