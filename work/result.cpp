/*
 * Builds a failed step's Result, moving the subject and reason into it.
 */
#include "work/result.hpp"

#include <utility>

namespace quarlow::work {

Result failed(Failure failure, std::string subject, system::Error reason) {
    return {failure, std::move(subject), std::move(reason)};
}

} // namespace quarlow::work
