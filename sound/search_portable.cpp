// Processors without a wide way of their own here search the plain way.
#include "sound/search_parts.hpp"

namespace quarlow::sound::search {

Way avx512_way(unsigned) {
    return nullptr;
}

Way avx2_way(unsigned) {
    return nullptr;
}

std::vector<NamedWay> ways_here(unsigned) {
    return {{"plain", search_plainly}};
}

NamedWay fastest_way(unsigned) {
    return {"plain", search_plainly};
}

} // namespace quarlow::sound::search
