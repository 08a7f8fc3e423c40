/*
 * Builds the documentation texts about players from the same rules that judge real discs. For the
 * two tables, rows() plans a sample disc for each entry of columns, has check_for_player judge it
 * for each player, and boils each check down to a cell; the Markdown and roff writers then differ
 * only in markup and in how far they shorten the words. The rule listing skips the sample discs
 * and walks the subjects and the players' rules directly. Headings and cells are matched by
 * position alone, so both must follow the order of columns.
 */
#include "disc_reading/layout_table.hpp"

#include "disc/disc_description.hpp"
#include "disc/players.hpp"
#include "disc_reading/player_check.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace quarlow::disc_reading {

using disc::Verdict;

namespace {

// A layout of the table: what quarlow-disc is asked for, and the file the player is given.
struct Column {
    const char* heading;       // in the README
    const char* short_heading; // in the manual page
    disc::Layout layout;
    // Needed beside the layout, since a sheet and a TOC can share one: --cooked and its TOC differ
    // only here.
    disc::GivenFile given;
};

// The order here is the order of the table's columns. The short headings go into the roff text as
// they stand, so they carry their escapes already: \- is roff's plain minus.
constexpr std::array columns = {
    Column{"split files (default)", "split", disc::Layout::split, disc::GivenFile::sheet},
    Column{"--single", "\\-\\-single", disc::Layout::single, disc::GivenFile::sheet},
    Column{"--cooked", "\\-\\-cooked", disc::Layout::cooked, disc::GivenFile::sheet},
    Column{"TOC (--toc)", "TOC", disc::Layout::split, disc::GivenFile::toc},
    Column{"--cooked's TOC", "cooked TOC", disc::Layout::cooked, disc::GivenFile::toc},
    Column{"CHD (--chd)", "CHD", disc::Layout::split, disc::GivenFile::chd},
};

// The disc of each column: a data image of 152 blocks, padded to 4 seconds, after 4 seconds of
// silence, and an audio track of 5 seconds after it.
disc::DiscDescription column_disc(const Column& column) {
    disc::DiscInputs inputs;
    // 44100 samples a second of 4 bytes each: 882000 bytes, which is exactly 375 sectors of 2352
    // bytes.
    inputs.audio_bytes = {0, 5 * 44100 * 4};
    inputs.data_blocks = 152;
    inputs.layout = column.layout;
    inputs.toc = column.given == disc::GivenFile::toc;
    inputs.sheet_name = "game.cue";
    inputs.data_name = "game.iso";
    const disc::Planning planning = disc::plan_disc(inputs);
    // The plan is dereferenced without asking whether there is one, so the inputs above must stay
    // such that plan_disc can plan them in each layout of columns.
    return disc::describe_plan(*planning.plan, column.given);
}

// Keeps notes in the order first met and drops empty and repeated ones, so that two features
// judged by one rule don't give the same words twice in a cell.
void add_note(std::vector<std::string_view>& notes, std::string_view note) {
    if (!note.empty() && std::ranges::find(notes, note) == notes.end()) {
        notes.push_back(note);
    }
}

std::string joined(const std::vector<std::string_view>& notes) {
    std::string text;
    for (const auto note : notes) {
        text += (text.empty() ? "" : ", ") + std::string(note);
    }
    return text;
}

// What the player makes of a disc, in the table's words: "no" where it refuses or misreads a
// thing of it, "not known" where nothing is known of one, the way it misreads ("swapped audio")
// or "yes" and what it takes only so ("yes, 27 files at most").
std::string cell(const PlayerCheck& check) {
    bool known = true;
    std::vector<std::string_view> misread;
    std::vector<std::string_view> taken;
    for (const Finding& finding : check.judged) {
        // Only a refusal or misreading without a note settles the cell at once. One with a note
        // goes on to add_note, and its words then stand in the cell.
        if ((finding.verdict == Verdict::refuses || finding.verdict == Verdict::misreads) &&
            finding.note.empty()) {
            return "no";
        }
        // The loop goes on after an unknown thing, because a later refusal without a note must
        // still make the cell "no".
        known = known && finding.verdict != Verdict::not_known;
        // A rule's note is set even where a count is within its limit and the verdict is takes;
        // that is how "27 files at most" comes to follow a "yes".
        add_note(finding.verdict == Verdict::misreads ? misread : taken, finding.note);
    }
    if (!known) {
        return "not known";
    }
    // Notes of misreading push out those of what is taken: "swapped audio" and "27 files at most"
    // together give only "swapped audio".
    if (!misread.empty()) {
        return joined(misread);
    }
    return taken.empty() ? "yes" : "yes, " + joined(taken);
}

// Where the row comes from: the tests, the notes of its users and makers, or neither.
std::string from(const disc::PlayerRules& player) {
    if (!player.known) {
        return "neither";
    }
    // One tested rule is enough for the whole row to count as tested, whatever the sources of the
    // others.
    const bool tested = std::ranges::any_of(
        player.rules, [](const disc::Rule& rule) { return rule.source.starts_with("tested"); });
    return tested ? "tested here" : "the notes";
}

// A player's line of the table before any markup; cells holds one entry for each of columns, in
// the same order.
struct Row {
    std::string software;
    std::vector<std::string> cells;
    std::string from;
};

std::vector<Row> rows() {
    // The discs don't depend on the player, so they are planned once and judged again for each
    // row.
    std::vector<disc::DiscDescription> discs;
    for (const Column& column : columns) {
        discs.push_back(column_disc(column));
    }
    std::vector<Row> made;
    for (const disc::PlayerRules& player : disc::players()) {
        Row row{std::string(player.title), {}, from(player)};
        for (const auto& description : discs) {
            row.cells.push_back(cell(check_for_player(description, player)));
        }
        made.push_back(std::move(row));
    }
    return made;
}

// A cell in the manual page's words.
std::string short_cell(const std::string& cell) {
    if (cell.starts_with("yes")) {
        return "yes";
    }
    // Asked before the cut at the first space, which would leave "not" of it.
    if (cell == "not known") {
        return "?";
    }
    // The first word alone: "swapped audio" becomes "swapped". In "no" there is no space, so find
    // gives npos and substr keeps it whole.
    return cell.substr(0, cell.find(' '));
}

} // namespace

std::string layout_table_markdown() {
    std::string text = "| software |";
    std::string rule = "|---|";
    for (const Column& column : columns) {
        text += std::string(" ") + column.heading + " |";
        // The rule grows along with the header, as a Markdown table needs the same number of cells
        // in both: software, the columns, and from.
        rule += "---|";
    }
    text += " from |\n" + rule + "---|\n";
    for (const Row& row : rows()) {
        text += "| " + row.software + " |";
        for (const std::string& cell : row.cells) {
            text += " " + cell + " |";
        }
        text += " " + row.from + " |\n";
    }
    return text;
}

std::string layout_table_roff() {
    std::string text = "software";
    for (const Column& column : columns) {
        text += '\t';
        text += column.short_heading;
    }
    text += "\tfrom\n";
    for (const Row& row : rows()) {
        text += row.software;
        for (const std::string& cell : row.cells) {
            text += '\t';
            text += short_cell(cell);
        }
        text += '\t';
        // Compares with the very words that from() returns, so a change of wording there has to be
        // made here too; "neither" passes through unchanged.
        text += row.from == "tested here" ? "tested" : row.from == "the notes" ? "notes" : row.from;
        text += '\n';
    }
    return text;
}

namespace {

// Text as a line of roff holds it: a backslash as \e, and a first period or quote made plain.
std::string roff_text(std::string text) {
    // The search resumes two characters on, past the \e just written; from the same place it would
    // find the new backslash again and never end.
    for (std::size_t at = text.find('\\'); at != std::string::npos; at = text.find('\\', at + 2)) {
        text.replace(at, 1, "\\e");
    }
    // Done after the backslashes, or the one in \& would itself become \e. Only the start of the
    // text is looked at, so the caller passes one output line at a time.
    if (text.starts_with('.') || text.starts_with('\'')) {
        text.insert(0, "\\&");
    }
    return text;
}

// Names what a rule covers. For file types and track modes, an empty what marks the rule for all
// those not named, hence "other"; a rule of a number of files or bytes has its limit written out.
std::string rule_about(const disc::Rule& rule) {
    if (rule.subject == disc::Subject::file_type) {
        return rule.what.empty() ? "other FILE types" : std::string(rule.what) + " files";
    }
    if (rule.subject == disc::Subject::track_mode) {
        return rule.what.empty() ? "other modes" : std::string(rule.what) + " tracks";
    }
    if (rule.subject == disc::Subject::several_files ||
        rule.subject == disc::Subject::sheet_bytes) {
        return std::string(disc::facts_of(rule.subject).about) + ", " + std::to_string(rule.most) +
               (rule.subject == disc::Subject::several_files ? " FILE lines at most"
                                                             : " bytes at most");
    }
    return std::string(disc::facts_of(rule.subject).about);
}

} // namespace

std::string player_rules_roff() {
    std::string text = ".Bl -tag -width Ds\n";
    for (const disc::SubjectFacts& subject : disc::subjects()) {
        text += ".It Cm " + std::string(subject.word) + "\n";
        std::string about(subject.about);
        // toupper is undefined for negative values other than EOF, which a plain char may hold,
        // hence the cast to unsigned char first.
        about[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(about[0])));
        // A sentence a line.
        text += roff_text(about + ".") + "\n";
        // The sentence is joined before it is escaped, since the guard against a leading period
        // belongs only at the start of the line.
        text += roff_text("A player with no rule of them: " +
                          std::string(disc::verdict_word(subject.usual)) +
                          (subject.usual_why.empty() ? std::string()
                                                     : ", as " + std::string(subject.usual_why)) +
                          ".") +
                "\n";
        text += roff_text("To do: " + std::string(subject.advice) + ".") + "\n";
    }
    text += ".El\n";
    for (const disc::PlayerRules& player : disc::players()) {
        text += ".Ss " + std::string(player.title) + " (" + std::string(player.word) + ")\n";
        // A player without rules gets a sentence in place of a list, and the continue keeps an
        // empty .Bl and .El pair out of the page.
        if (player.rules.empty()) {
            text += "Nothing is known of what " + std::string(player.name) +
                    " takes: every disc is told of as not known, and quarlow-disc writes none "
                    "for it.\n";
            continue;
        }
        text += ".Bl -bullet -compact\n";
        for (const disc::Rule& rule : player.rules) {
            text += ".It\n";
            text +=
                roff_text(rule_about(rule) + ": " + std::string(disc::verdict_word(rule.verdict)) +
                          "; " + std::string(player.name) + " " + std::string(rule.does) + " (" +
                          std::string(rule.source) + ").") +
                "\n";
        }
        text += ".El\n";
    }
    return text;
}

} // namespace quarlow::disc_reading
