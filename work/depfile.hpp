// The depfile a run writes where --depfile asks for one: a rule in make's syntax, which ninja reads
// too (text/make_rule.hpp), of every file the run writes on every file it reads, its text made
// before anything is written; written as one more file of the run's set, all or nothing with them.
#pragma once

#include "work/result.hpp"

#include <span>
#include <string>

namespace quarlow::work {

// The text of the depfile at path: targets in the order given (a build tool takes the first for
// the rule's own), each prerequisite once. "can't create PATH" where a name is one that make and
// ninja would not both read back as it is, the reason naming it.
Result depfile_text(const std::string& path, std::span<const std::string> targets,
                    std::span<const std::string> prerequisites, std::string& text);

} // namespace quarlow::work
