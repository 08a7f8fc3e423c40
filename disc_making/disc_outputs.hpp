// The files of a disc as one set of outputs: opened together before any byte (the tables and the
// depfile first, the CHD with the disc's files, the sheet last), none an input nor another of them,
// none written in place, the older disc's files that the new one does not write going with it; and
// written from the plan.
#pragma once

#include "disc/disc_plan.hpp"
#include "disc_making/disc_inputs.hpp"
#include "disc_making/disc_request.hpp"
#include "disc_making/older_disc.hpp"
#include "system/output_set.hpp"
#include "work/result.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quarlow::disc_making {

// Where among the set each file is.
struct DiscOutputs {
    std::size_t tables = 0;             // the first so many
    std::optional<std::size_t> depfile; // after them, where the request asks for one
    std::vector<std::size_t> files;     // the disc's, in the order of the plan's
    std::optional<std::size_t> chd;     // the CHD, where the request asks for one
};

// Opens every file of the disc into outputs, the tables' and the depfile's texts given; the older
// disc's files that the new one does not write are retired, and no file goes into a data image
// its sheet names.
work::Result open_outputs(const DiscRequest& request, const Inputs& inputs,
                          const disc::DiscPlan& plan, const OlderDisc& older,
                          std::span<const std::string> tables, const std::string& depfile,
                          system::OutputSet& outputs, DiscOutputs& opened);

// Writes every file of the disc, its bytes from the inputs as the plan lays them out, the
// progress told on the way.
work::Result write_files(const DiscRequest& request, const Inputs& inputs,
                         const disc::DiscPlan& plan, std::span<system::OutputFile* const> files,
                         DiscProgress& progress);

} // namespace quarlow::disc_making
