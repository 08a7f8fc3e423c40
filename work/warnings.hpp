// The warnings of a run, each told as it is found, through the function the program gives, which
// gives the line its form; the strict mode counts them.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace quarlow::work {

struct Warnings {
    std::function<void(std::string_view text)> tell;
    std::size_t count = 0;

    // Tells the warning and counts it; an empty text is none.
    void add(const std::string& text);
};

} // namespace quarlow::work
