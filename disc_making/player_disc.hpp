// The disc for a player (disc/players.hpp): the layout it takes unless the call gives one, the
// TOC for cdrdao, a CHD for MiSTer and MAME where chdman is on the PATH and for chdman always;
// and before anything is written, the planned disc checked as the player will be given it
// (disc_reading/player_check.hpp), and refused, naming the rule, where it refuses or misreads a
// thing of it or where nothing is known of one.
#pragma once

#include "disc/disc_plan.hpp"
#include "disc_making/disc_request.hpp"
#include "work/result.hpp"
#include "work/warnings.hpp"

#include <string>

namespace quarlow::disc_making {

// The request as the player asks for it: its layout, its TOC, its CHD at chd_path, which the
// request then points at. Refused for a player that nothing is known of.
work::Result request_for_player(const DiscRequest& request, DiscRequest& for_player,
                                std::string& chd_path, work::Warnings& warnings);

// The planned disc, as the player is given it and as chdman reads it where a CHD is made:
// refused with the first thing either does not take. What the sheet's folder holds that the
// player does not take (other CUE sheets, for the Duo) is a warning.
work::Result judge_for_player(const DiscRequest& request, const disc::DiscPlan& plan,
                              work::Warnings& warnings);

} // namespace quarlow::disc_making
