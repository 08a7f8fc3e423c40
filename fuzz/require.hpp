// What the fuzz targets check on every input: a property broken ends the run, and says which.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace quarlow_fuzz {

inline void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

} // namespace quarlow_fuzz
