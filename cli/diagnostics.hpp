// The programs' failure lines, the reason after each, and their warnings: the words of each
// failure stand in one table.
#pragma once

#include "system/console.hpp"
#include "system/error.hpp"
#include "work/result.hpp"
#include "work/warnings.hpp"

#include <string>
#include <string_view>

namespace quarlow::cli {

// Prints the failure's line about its subject on stream, then the program's reason line on
// standard error; returns the exit status of a failed run.
int report_failure(std::string_view program, system::Stream stream, const work::Result& result);

// A warning on standard error: "<program>: warning: <text>".
void warn(std::string_view program, std::string_view text);

// The warnings of a run of the program, each told as warn tells it.
work::Warnings warnings_of(std::string_view program);

// The last line of a run that the strict mode stopped at its warnings; returns the exit status.
int report_stopped(std::string_view program, const work::Warnings& warnings);

} // namespace quarlow::cli
