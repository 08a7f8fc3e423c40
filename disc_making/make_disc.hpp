// The steps of quarlow-disc's work once the call is read: the inputs opened and checked, the disc
// planned, its files (and its tables and CHD) written as one set, put in place only once all are
// written, the sheet last. All or nothing.
#pragma once

#include "disc_making/disc_request.hpp"
#include "work/result.hpp"
#include "work/warnings.hpp"

namespace quarlow::disc_making {

work::Result make_disc(const DiscRequest& request, DiscProgress& progress,
                       work::Warnings& warnings);

} // namespace quarlow::disc_making
