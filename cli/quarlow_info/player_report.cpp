/*
 * Turns the checks of a disc against players' rules into the text or JSON that quarlow-info
 * prints. report_players is the way in: with every_player it gives one row or one object for each
 * check, otherwise the first check in full. Both forms draw on the same findings and the same
 * worst verdict, so they agree about a player. The report also carries whether there was a finding
 * at all, for the caller to act on.
 */
#include "cli/quarlow_info/player_report.hpp"

#include "text/format.hpp"
#include "text/json_text.hpp"
#include "text/utf8.hpp"

#include <vector>

namespace quarlow::cli {

using disc::Verdict;
using disc_reading::Finding;
using disc_reading::PlayerCheck;
using text::format;
using text::JsonDocument;

namespace {

constexpr int label_width = 14;
// The longest verdict word, "not known", has 9 characters, so at least two spaces follow it in the
// table.
constexpr int word_width = 11;

// Pads the label to the column but never cuts it: "image" gets 9 spaces after it.
void add_line(std::string& out, const std::string& label, const std::string& value) {
    out += format("%-*s", label_width, label.c_str()) + value + '\n';
}

// Where a finding stands: its line, or its track where it has no line, or the disc.
std::string place(const Finding& finding) {
    // Zero means that a finding has no line or no track; a line wins over a track, as the more
    // exact place.
    if (finding.line != 0) {
        return format("line %zu", finding.line);
    }
    if (finding.track != 0) {
        return format("track %u", finding.track);
    }
    return "the disc";
}

// Words a single finding, with the disc's part as the subject; row_verdict words the same verdicts
// with the player as the subject.
std::string verdict_text(Verdict verdict) {
    switch (verdict) {
    case Verdict::takes:
        return "takes it";
    case Verdict::refuses:
        return "refused";
    case Verdict::misreads:
        return "misread";
    // Leaves the switch for the return below it, which also catches a value outside the
    // enumeration. With no default label, a compiler can warn when a new verdict is not handled.
    case Verdict::not_known:
        break;
    }
    return "not known";
}

std::string row_verdict(Verdict verdict) {
    switch (verdict) {
    case Verdict::takes:
        return "takes it";
    case Verdict::refuses:
        return "refuses";
    case Verdict::misreads:
        return "misreads";
    case Verdict::not_known:
        break;
    }
    return "not known";
}

std::string player_line(const disc::PlayerRules& player) {
    return std::string(player.word) + ", " + std::string(player.name);
}

void add_findings(std::string& out, const std::vector<Finding>& findings) {
    if (findings.empty()) {
        add_line(out, "found", "nothing it refuses or misreads, or that nothing is known of");
    }
    for (const Finding& finding : findings) {
        std::string what = verdict_text(finding.verdict) + ": " + finding.what;
        // The track where the line is no track's own.
        if (finding.line != 0 && finding.track != 0 && !finding.what.starts_with("TRACK ") &&
            !finding.what.starts_with("track ")) {
            what += format(", track %u", finding.track);
        }
        add_line(out, place(finding), what);
        add_line(out, "  why", finding.why);
        add_line(out, "  to do", finding.advice);
    }
}

// One row for each player: its word, its worst verdict, and the first finding that has this
// verdict, which need not be the first in the list.
void add_table(std::string& out, std::span<const PlayerCheck> checks) {
    out += format("%-*s%-*s%s\n", word_width, "player", word_width, "verdict",
                  "the first thing of that verdict");
    for (const PlayerCheck& check : checks) {
        const auto findings = check.findings();
        const Verdict worst = disc_reading::worst_verdict(findings);
        std::string first;
        for (const Finding& finding : findings) {
            if (finding.verdict == worst) {
                first = place(finding) + ": " + finding.what;
                break;
            }
        }
        // Counts all the other findings, whatever their verdict: with one refused and two not
        // known, the row ends in ", and 2 more".
        if (findings.size() > 1) {
            first += format(", and %zu more", findings.size() - 1);
        }
        const std::string word(check.player->word);
        std::string row =
            format("%-*s%-*s", word_width, word.c_str(), word_width, row_verdict(worst).c_str()) +
            first;
        // Without a finding the row ends in the padding of its verdict column, three spaces after
        // "takes it", which are cut here.
        while (!row.empty() && row.back() == ' ') {
            row.pop_back();
        }
        out += row + '\n';
    }
}

JsonDocument optional_number(std::uint64_t value) {
    return value == 0 ? JsonDocument(nullptr) : JsonDocument(value);
}

JsonDocument findings_json(const std::vector<Finding>& findings) {
    // Made an array at once, so that a player without findings gets an empty list and not null.
    JsonDocument list = JsonDocument::array();
    for (const Finding& finding : findings) {
        JsonDocument item;
        item["line"] = optional_number(finding.line);
        item["track"] = optional_number(finding.track);
        item["rule"] = std::string(disc::facts_of(finding.subject).word);
        item["verdict"] = std::string(disc::verdict_word(finding.verdict));
        // JSON text has to be UTF-8, and these texts are made valid before they go in, as the
        // image's path is.
        item["what"] = text::valid_utf8(finding.what);
        item["why"] = text::valid_utf8(finding.why);
        item["what_to_do"] = text::valid_utf8(finding.advice);
        list.push_back(std::move(item));
    }
    return list;
}

JsonDocument player_json(const PlayerCheck& check) {
    const auto findings = check.findings();
    JsonDocument item;
    item["player"] = std::string(check.player->word);
    item["name"] = std::string(check.player->name);
    item["verdict"] = std::string(disc::verdict_word(disc_reading::worst_verdict(findings)));
    item["findings"] = findings_json(findings);
    return item;
}

} // namespace

// Without every_player, checks must hold at least one entry, as the first is read unasked; with
// it, an empty span gives an empty table or list.
ImageReport report_players(const std::string& path, std::span<const PlayerCheck> checks,
                           bool every_player, ReportFormat report_format) {
    ImageReport report;
    for (const PlayerCheck& check : checks) {
        // Any finding counts, even one whose verdict is not known.
        report.warned = report.warned || !check.findings().empty();
    }
    if (report_format == ReportFormat::json) {
        JsonDocument document;
        document["image"] = text::valid_utf8(path);
        if (every_player) {
            document["players"] = JsonDocument::array();
            for (const PlayerCheck& check : checks) {
                document["players"].push_back(player_json(check));
            }
        } else {
            // The single player's keys are set beside "image" at the top level, not nested under
            // "players" as in the report of every player.
            const JsonDocument one = player_json(checks.front());
            for (const auto& [key, value] : one.items()) {
                document[key] = value;
            }
        }
        report.text = text::json_text(document);
        return report;
    }
    add_line(report.text, "image", path);
    if (every_player) {
        add_table(report.text, checks);
        // The table shows one finding a row without its reason or advice, so the reader is sent to
        // the report that add_findings writes.
        if (report.warned) {
            report.text += "quarlow-info --for PLAYER tells why, and what to do\n";
        }
        return report;
    }
    add_line(report.text, "player", player_line(*checks.front().player));
    add_findings(report.text, checks.front().findings());
    return report;
}

} // namespace quarlow::cli
