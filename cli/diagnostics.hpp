// The programs' failure lines, the reason after each, and their warnings: the words of each
// failure stand in one table.
#pragma once

#include "cli/transitional_names.hpp"
#include "system/console.hpp"
#include "system/error.hpp"
#include "work/result.hpp"
#include "work/warnings.hpp"

#include <string>
#include <string_view>

namespace quarlow {

using work::failed;
using work::Failure;
using work::Result;
using work::Warnings;

// Prints the failure's line about its subject on stream, then the program's reason line on
// standard error; returns the exit status of a failed run.
int report_failure(std::string_view program, Stream stream, const Result& result);

// A warning on standard error: "<program>: warning: <text>".
void warn(std::string_view program, std::string_view text);

// The warnings of a run of the program, each told as warn tells it.
Warnings warnings_of(std::string_view program);

// The last line of a run that the strict mode stopped at its warnings; returns the exit status.
int report_stopped(std::string_view program, const Warnings& warnings);

} // namespace quarlow
