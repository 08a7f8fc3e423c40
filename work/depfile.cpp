/*
 * Makes the text of a depfile, or refuses the whole of it at the first name that make and ninja
 * would not both read back.
 */
#include "work/depfile.hpp"

#include "text/make_rule.hpp"
#include "text/shell_word.hpp"

namespace quarlow::work {

Result depfile_text(const std::string& path, std::span<const std::string> targets,
                    std::span<const std::string> prerequisites, std::string& text) {
    const auto refuse = [&](const std::string& name) {
        // An empty reason means that the name can be written, and refuse then returns success.
        const std::string why = text::make_name_refusal(name);
        return why.empty() ? Result{}
                           : failed(Failure::cannot_create, path,
                                    system::own_reason("make and ninja cannot both read " +
                                                       text::shell_word(name) +
                                                       " back from a depfile: " + why));
    };
    for (const std::string& name : targets) {
        if (Result refused = refuse(name); !refused.ok()) {
            return refused;
        }
    }
    for (const std::string& name : prerequisites) {
        if (Result refused = refuse(name); !refused.ok()) {
            return refused;
        }
    }
    // Set only once every target and prerequisite has passed, so a refusal leaves the caller's
    // text as it was.
    text = text::make_rule_text(targets, prerequisites);
    return {};
}

} // namespace quarlow::work
