/*
 * Turns a disc's features into findings for one player, each with a verdict, a reason and advice.
 * check_for_player passes the features in order through judged(), which looks up the player's rule
 * and falls back on the subject's usual facts where there is none. It stops early at a container
 * the player doesn't take. The full list is kept, and findings() and worst_verdict() boil it down
 * afterwards. The check holds a pointer to the player's rules, so these must outlive it.
 */
#include "disc_reading/player_check.hpp"

#include <algorithm>

namespace quarlow::disc_reading {

using disc::Subject;
using disc::Verdict;

namespace {

std::string with_player(std::string_view text, std::string_view word) {
    std::string out(text);
    constexpr std::string_view mark = "PLAYER";
    // The search resumes after the inserted word, so a word that itself held the mark would not be
    // replaced over and over.
    for (auto at = out.find(mark); at != std::string::npos; at = out.find(mark, at + word.size())) {
        out.replace(at, mark.size(), word);
    }
    return out;
}

// What the subject is, named for one feature: "MOTOROLA files", "MODE2/2352 tracks".
std::string about(const disc::Feature& feature) {
    if (feature.subject == Subject::file_type) {
        return feature.detail + " files";
    }
    if (feature.subject == Subject::track_mode) {
        return feature.detail + " tracks";
    }
    return std::string(disc::facts_of(feature.subject).about);
}

// Whether a count is within the rule's most: a limit's rule holds only past it.
bool within_limit(const disc::Feature& feature, const disc::Rule* rule) {
    const bool limit = feature.subject == Subject::several_files ||
                       feature.subject == Subject::sheet_bytes ||
                       feature.subject == Subject::sheets_in_folder;
    // The limit itself is still within: with a most of 27, 27 files are taken and 28 get the
    // rule's verdict. Without a rule, no count is too high.
    return limit && (rule == nullptr || feature.count <= rule->most);
}

Finding judged(const disc::DiscDescription& description, const disc::Feature& feature,
               const disc::PlayerRules& player) {
    const disc::SubjectFacts& facts = disc::facts_of(feature.subject);
    const disc::Judgement judgement = disc::judge(player, feature.subject, feature.detail);
    const disc::Rule* rule = judgement.rule;
    Finding finding;
    finding.subject = feature.subject;
    // The limit overrides the verdict only; the rule's note and reason are still filled in below.
    finding.verdict = within_limit(feature, rule) ? Verdict::takes : judgement.verdict;
    finding.line = feature.line;
    finding.track = feature.track;
    finding.what = feature.what;
    if (rule != nullptr) {
        finding.note = rule->note;
    }
    // A limit's line is that of the first FILE line past it.
    if (feature.subject == Subject::several_files && rule != nullptr &&
        rule->most < description.file_lines.size()) {
        // file_lines counts from 0, so the index most is the line after the last allowed: with a
        // most of 27, the 28th FILE line.
        finding.line = description.file_lines[rule->most];
    }
    const std::string name(player.name);
    if (!player.known) {
        finding.why = "nothing is known of what " + name + " takes";
        finding.advice = "nothing is known to make a disc for it by: try the disc in it";
        return finding;
    }
    // The most particular reason wins: the player's rule, then that nothing is known, then a
    // missing file's own detail, then the subject's usual reason.
    if (rule != nullptr) {
        finding.why = name + " " + std::string(rule->does) + " (" + std::string(rule->source) + ")";
    } else if (judgement.verdict == Verdict::not_known) {
        finding.why = "nothing is known of whether " + name + " takes " + about(feature);
    } else if (feature.subject == Subject::missing_file && !feature.detail.empty()) {
        finding.why = feature.detail;
    } else {
        finding.why = std::string(facts.usual_why);
    }
    // A rule without advice of its own falls back on the subject's, so PLAYER is filled in for
    // either.
    const std::string_view advice =
        rule != nullptr && !rule->advice.empty() ? rule->advice : facts.advice;
    finding.advice = with_player(advice, player.word);
    return finding;
}

bool is_container(Subject subject) {
    return subject == Subject::cue_sheet || subject == Subject::toc || subject == Subject::chd ||
           subject == Subject::data_image || subject == Subject::raw_track;
}

// Ranks the verdicts for worst_verdict by explicit numbers, so that the order of the enumerators
// doesn't matter.
int severity(Verdict verdict) {
    switch (verdict) {
    case Verdict::refuses:
        return 3;
    case Verdict::misreads:
        return 2;
    case Verdict::not_known:
        return 1;
    case Verdict::takes:
        break;
    }
    return 0;
}

} // namespace

std::vector<Finding> PlayerCheck::findings() const {
    std::vector<Finding> listed;
    for (const Finding& finding : judged) {
        // What the player takes is left out only of this copy; judged keeps it, as the table of
        // layouts needs the notes there.
        if (finding.verdict != Verdict::takes) {
            listed.push_back(finding);
        }
    }
    return listed;
}

PlayerCheck check_for_player(const disc::DiscDescription& description,
                             const disc::PlayerRules& player) {
    PlayerCheck check;
    check.player = &player;
    for (const disc::Feature& feature : description.features) {
        check.judged.push_back(judged(description, feature, player));
        // A container that the player does not take is all there is to tell: what it holds is
        // never read.
        if (is_container(feature.subject) && check.judged.back().verdict != Verdict::takes) {
            // Findings made before the container's go as well, so exactly one is left. The new
            // list is built from a copy before the old one is replaced.
            check.judged = {check.judged.back()};
            break;
        }
    }
    return check;
}

Verdict worst_verdict(const std::vector<Finding>& findings) {
    Verdict worst = Verdict::takes;
    for (const Finding& finding : findings) {
        // Starting from takes and moving only to something strictly worse, an empty list gives
        // takes, and not_known followed by misreads gives misreads.
        if (severity(finding.verdict) > severity(worst)) {
            worst = finding.verdict;
        }
    }
    return worst;
}

} // namespace quarlow::disc_reading
