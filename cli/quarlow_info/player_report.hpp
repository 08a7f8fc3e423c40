// What quarlow-info tells of a disc checked against players (disc_reading/player_check.hpp): for
// one player, each thing it refuses or misreads, or that nothing is known of, with its line, why
// and what to do; for every player, a table, a row a player. Lines for a reader, or one JSON
// object; it reads no file.
#pragma once

#include "cli/quarlow_info/report.hpp"
#include "disc_reading/player_check.hpp"

#include <span>
#include <string>

namespace quarlow::cli {

// The report of the checks of the disc at path: one player's, or with every_player a table of
// all of theirs. Warned where anything is listed.
ImageReport report_players(const std::string& path,
                           std::span<const disc_reading::PlayerCheck> checks, bool every_player,
                           ReportFormat report_format);

} // namespace quarlow::cli
