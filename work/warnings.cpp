/*
 * Passes each warning on through tell, then counts it.
 */
#include "work/warnings.hpp"

namespace quarlow::work {

void Warnings::add(const std::string& text) {
    if (!text.empty()) {
        tell(text);
        ++count;
    }
}

} // namespace quarlow::work
