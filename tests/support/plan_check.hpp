// Whether a disc's plan says the same thing everywhere: its CUE sheet read back is the plan's
// sheet and puts every track where the plan does, its TOC read back has every track's frames and
// INDEX 01 where the plan has them, and each file of raw sectors is whole frames.
#pragma once

#include "disc/disc_plan.hpp"

#include <string>

namespace quarlow_test {

// Empty where all of it holds; else the first thing that does not.
std::string plan_disagreement(const quarlow::disc::DiscPlan& plan);

} // namespace quarlow_test
