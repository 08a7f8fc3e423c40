// Whether the tables a call names are of a kind there is.
#pragma once

#include "cli/diagnostics.hpp"

#include <span>

namespace quarlow {

// Whether every table's path names a kind of table; the failure on the first that does not.
Result check_table_kinds(std::span<const char* const> paths);

} // namespace quarlow
