/*
 * Checks the table paths in order and stops at the first whose kind is unknown, giving the known
 * kinds as the reason.
 */
#include "work/table_kinds.hpp"

#include "text/table_text.hpp"

#include <string>

namespace quarlow::work {

Result check_table_kinds(std::span<const char* const> paths) {
    for (const char* path : paths) {
        if (!text::table_kind(path)) {
            return failed(Failure::cannot_create, path,
                          system::own_reason(std::string(text::table_kinds)));
        }
    }
    return {};
}

} // namespace quarlow::work
