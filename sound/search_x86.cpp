// The ways of searching on x86-64, chosen at run time: AVX-512 (search_avx512.cpp), then the
// plain one.
#include "sound/search_parts.hpp"

namespace quarlow::sound::search {

Way avx2_way(unsigned) {
    return nullptr;
}

std::vector<NamedWay> ways_here(unsigned width) {
    std::vector<NamedWay> ways;
    if (const Way way = avx512_way(width)) {
        ways.push_back({"avx512", way});
    }
    if (const Way way = avx2_way(width)) {
        ways.push_back({"avx2", way});
    }
    ways.push_back({"plain", search_plainly});
    return ways;
}

NamedWay fastest_way(unsigned width) {
    return ways_here(width).front();
}

} // namespace quarlow::sound::search
