// chdman, Debian's (mame-tools), which quarlow-disc runs to write a CHD and quarlow-info to read
// one: where it is, and the line of what it said that tells why it failed.
#pragma once

#include "work/result.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarlow::work {

// Where chdman is; or the failure of subject that says how to get it: "chdman, which <does> a
// CHD, is not on the PATH: it is in Debian's and Ubuntu's mame-tools ...".
Result find_chdman(Failure failure, const std::string& subject, std::string_view does,
                   std::string& chdman);

// The line of chdman's standard error that says why it failed: the last that is no progress
// report and no closing word, with the paths it was given (each pair's first) put back as the
// user knows them (its second).
std::string chdman_reason(const std::string& errors,
                          const std::vector<std::pair<std::string, std::string>>& names);

} // namespace quarlow::work
