// Whether the tables a call names are of a kind there is (text/table_text.hpp), before anything
// is read.
#pragma once

#include "work/result.hpp"

#include <span>

namespace quarlow::work {

// Whether every table's path names a kind of table; the failure on the first that does not.
Result check_table_kinds(std::span<const char* const> paths);

} // namespace quarlow::work
