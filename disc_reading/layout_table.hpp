// The table of which layout of quarlow-disc each player takes, made of the players' rules
// (disc/players.hpp) as the check (player_check.hpp) judges a disc of each layout: the split
// files, --single, --cooked, their TOCs and a CHD, each as quarlow-disc plans it of a data image
// and an audio track. The README and the manual page of quarlow-disc hold it, so that they say
// what quarlow-info and quarlow-disc do.
#pragma once

#include <string>

namespace quarlow::disc_reading {

// Markdown, as the README writes it: the header, its rule, then a row a player.
std::string layout_table_markdown();

// The rows of the manual page's tbl table, its fields between tabs, in shorter words: the header,
// then a row a player.
std::string layout_table_roff();

// The things a disc may have, and every player's rules of them, as quarlow-info's manual page
// lists them, in mdoc: a line a thing, with what a player makes of it where it has no rule of it
// and what to do; then a subsection a player, a line a rule, with where it is known from.
std::string player_rules_roff();

} // namespace quarlow::disc_reading
