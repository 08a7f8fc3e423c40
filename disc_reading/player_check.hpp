// A disc checked against what a player takes: each thing the disc has (disc/disc_description.hpp)
// judged by the player's rules (disc/players.hpp), where it stands, why, and what to do. The one
// check that quarlow-info gives with --for, that quarlow-disc refuses a layout by, and that the
// README's table of layouts is made of.
#pragma once

#include "disc/disc_description.hpp"
#include "disc/players.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quarlow::disc_reading {

struct Finding {
    disc::Subject subject = disc::Subject::cue_sheet;
    disc::Verdict verdict = disc::Verdict::takes;
    std::size_t line = 0; // of the sheet or the TOC; 0 for none
    unsigned track = 0;   // 0 for none
    std::string what;     // as the disc has it: "PREGAP 00:03:00"
    // What the player does, and where that is known from: "the Analogue Pocket's PC Engine CD
    // core gives LOAD ERROR on a PREGAP line (its issue 59)"; or that nothing is known of it.
    std::string why;
    std::string advice;    // what to do: the layout of quarlow-disc that fits, or the edit
    std::string_view note; // the rule's word in the table of layouts, where it has one
};

struct PlayerCheck {
    const disc::PlayerRules* player = nullptr;
    // Every thing the disc has, as the player takes it, in the order of the description.
    std::vector<Finding> judged;

    // Those it refuses, misreads, or of which nothing is known: what a check lists.
    std::vector<Finding> findings() const;
};

PlayerCheck check_for_player(const disc::DiscDescription& description,
                             const disc::PlayerRules& player);

// The worst of the findings: refuses, then misreads, then not known; takes where there are none.
disc::Verdict worst_verdict(const std::vector<Finding>& findings);

} // namespace quarlow::disc_reading
