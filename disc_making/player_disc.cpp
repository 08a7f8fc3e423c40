/*
 * Fits a disc request to the player it names, then judges the planned disc by that player's rules.
 * request_for_player fills in the layout, the TOC and the CHD; judge_for_player reads the TOC and
 * CHD settings, so it belongs after that step, on the filled-in request. The judging describes the
 * plan as the player would be given it and turns the worst finding into a refusal, while findings
 * about the sheet's folder become warnings. Both succeed at once where the request names no
 * player.
 */
#include "disc_making/player_disc.hpp"

#include "disc/disc_description.hpp"
#include "disc/players.hpp"
#include "disc_making/disc_chd.hpp"
#include "disc_reading/describe_disc.hpp"
#include "disc_reading/player_check.hpp"
#include "text/format.hpp"

#include <optional>
#include <string_view>

namespace quarlow::disc_making {

using work::failed;
using work::Failure;
using work::Result;

namespace {

// What a CHD is named beside its sheet: the sheet's name with .chd for its .cue.
std::string chd_beside(const char* sheet) {
    std::string path = sheet;
    // The ending is checked first because the subtraction below would wrap on a name shorter than
    // it. An empty result tells request_for_player to make no CHD; game.cue gives game.chd.
    if (!disc::named_as_sheet(path)) {
        return {};
    }
    return path.replace(path.size() - disc::sheet_ending.size(), std::string::npos, ".chd");
}

// The option that chose the layout, where the call gave one.
std::string layout_option(const DiscRequest& request) {
    // layout_given still says what the call gave after request_for_player has set a layout, so a
    // layout chosen by the player's rules names no option here.
    if (!request.layout_given) {
        return {};
    }
    return request.layout == disc::Layout::cooked ? "--cooked" : "--single";
}

// Why the disc is refused: what the player would be given, what it would have and where, what
// the player does, and what to do.
Result refused(const DiscRequest& request, const disc::PlayerRules& player,
               const disc_reading::Finding& finding, disc::GivenFile given) {
    const std::string option = layout_option(request);
    const std::string word(player.word);
    const char* file = given == disc::GivenFile::toc   ? "a TOC"
                       : given == disc::GivenFile::chd ? "a CHD"
                                                       : "a sheet";
    std::string reason = (option.empty() ? "the disc" : option) + " gives " + word + " " + file +
                         " with " + finding.what;
    if (finding.line != 0) {
        reason += text::format(" (line %zu)", finding.line);
    }
    reason += ", and " + finding.why + ": ";
    // player may be chdman's rules while request.player is the player asked for, so the advice
    // takes its --for word from the request, whose player must not be null.
    reason += option.empty()
                  ? finding.advice
                  : "leave " + option + " out, and --for " + std::string(request.player->word) +
                        " writes the layout it takes";
    return failed(Failure::cannot_make, request.sheet, system::own_reason(reason));
}

// The first of the things of the worst verdict that the player does not take; none where it
// takes them all.
std::optional<disc_reading::Finding> worst_finding(const disc_reading::PlayerCheck& check) {
    const auto findings = check.findings();
    // The worst verdict is taken over the whole list before any finding is picked, so a milder
    // finding that comes earlier does not hide a graver one. An empty list falls through to none.
    const disc::Verdict worst = disc_reading::worst_verdict(findings);
    for (const auto& finding : findings) {
        if (finding.verdict == worst) {
            return finding;
        }
    }
    return std::nullopt;
}

} // namespace

// for_player starts as a copy, so what the rules leave alone stays as the call gave it. Its chd
// may point into chd_path, which must therefore outlive it and stay unchanged.
Result request_for_player(const DiscRequest& request, DiscRequest& for_player,
                          std::string& chd_path, work::Warnings& warnings) {
    for_player = request;
    const disc::PlayerRules* player = request.player;
    if (player == nullptr) {
        return {};
    }
    if (!player->known) {
        return failed(Failure::cannot_make, request.sheet,
                      system::own_reason("nothing is known of what " + std::string(player->name) +
                                         " takes, to write a disc for it by"));
    }
    const disc::PlayerDisc& disc = player->disc;
    if (!request.layout_given) {
        // The 1 is the data track. Two audio tracks and a second data track make 2 + 1 + 1 = 4:
        // with most_files at 3 a split layout becomes single, at 4 it stays split, and 0 sets no
        // limit.
        const std::size_t tracks = request.audio.size() + 1 + (request.second_data_track ? 1 : 0);
        for_player.layout =
            disc.layout == disc::Layout::split && disc.most_files != 0 && tracks > disc.most_files
                ? disc::Layout::single
                : disc.layout;
    }
    for_player.toc = request.toc || disc.given == disc::GivenFile::toc;
    // A CHD the call named itself is kept, and chd_path is then left untouched.
    if (request.chd == nullptr && disc.chd != disc::ChdMade::never) {
        chd_path = chd_beside(request.sheet);
        std::string chdman;
        // Only this case looks for chdman here, and only whether it is found matters: the path it
        // gives is not used further.
        if (disc.chd == disc::ChdMade::where_chdman && !chd_path.empty() &&
            !find_chdman(chd_path, chdman).ok()) {
            warnings.add("chdman is not on the PATH (Debian's mame-tools): the disc for " +
                         std::string(player->word) +
                         " is its sheet and tracks, which it takes too, without a CHD");
            chd_path.clear();
        }
        for_player.chd = chd_path.empty() ? nullptr : chd_path.c_str();
    }
    return {};
}

Result judge_for_player(const DiscRequest& request, const disc::DiscPlan& plan,
                        work::Warnings& warnings) {
    const disc::PlayerRules* player = request.player;
    if (player == nullptr) {
        return {};
    }
    disc::GivenFile given = player->disc.given;
    // Where the CHD or the TOC is not going to be made, the player is judged on the sheet it would
    // get instead.
    if ((given == disc::GivenFile::chd && request.chd == nullptr) ||
        (given == disc::GivenFile::toc && !request.toc)) {
        given = disc::GivenFile::sheet;
    }
    const auto check = disc_reading::check_for_player(disc::describe_plan(plan, given), *player);
    if (const auto finding = worst_finding(check)) {
        return refused(request, *player, *finding, given);
    }
    // What is beside the sheet is the folder's, not the disc's: told of, the disc written.
    if (given == disc::GivenFile::sheet) {
        // This description holds the folder's feature and none of the plan's, so the disc itself
        // is not judged twice.
        disc::DiscDescription folder;
        folder.form = disc::DiscForm::cue_sheet;
        folder.features.push_back(
            disc::folder_sheets_feature(disc_reading::sheets_beside(request.sheet)));
        for (const auto& finding : disc_reading::check_for_player(folder, *player).findings()) {
            warnings.add(finding.what + ", and " + finding.why + ": " + finding.advice);
        }
    }
    // A CHD is made by chdman of the sheet.
    if (request.chd != nullptr) {
        const disc::PlayerRules& chdman = *disc::player_named("chdman");
        // A player that takes the CHD is not enough: the plan is described again as a sheet, since
        // that is what chdman has to read, and its refusal counts like the player's.
        const auto made = disc_reading::check_for_player(
            disc::describe_plan(plan, disc::GivenFile::sheet), chdman);
        if (const auto finding = worst_finding(made)) {
            return refused(request, chdman, *finding, disc::GivenFile::sheet);
        }
    }
    return {};
}

} // namespace quarlow::disc_making
