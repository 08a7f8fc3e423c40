/*
 * Runs one call of quarlow-info, from its words to its exit status. The words are read and judged
 * first, and a call that asks for the version, is refused or otherwise needs no run is answered
 * before an image is opened. What is left takes one of two paths: with --for the disc is described
 * and checked against the chosen players, without it the image is read and its boot area reported.
 * Both paths print their report before they settle the status, so a failing status for what was
 * found still comes with the full report.
 */
#include "cli/quarlow_info/quarlow_info.hpp"

#include "cli/call_reader.hpp"
#include "cli/diagnostics.hpp"
#include "cli/quarlow_info/player_report.hpp"
#include "cli/quarlow_info/report.hpp"
#include "cli/version.hpp"
#include "disc/players.hpp"
#include "disc_reading/describe_disc.hpp"
#include "disc_reading/player_check.hpp"
#include "disc_reading/read_image.hpp"
#include "disc_reading/track_table_file.hpp"
#include "system/console.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarlow::cli {

namespace {

constexpr std::string_view program = "quarlow-info";
// QUARLOW_VERSION is joined to its neighbours as adjacent literals, so it has to be a string
// literal itself.
constexpr std::string_view version_line =
    "quarlow-info (Quarlow " QUARLOW_VERSION ") - reads PC Engine CD-ROM images\n";
constexpr std::string_view usage_text =
    "usage: quarlow-info [--strict] [--json] [--verify] [--table FILE] [--for PLAYER] IMAGE\n"
    "IMAGE is a data image, a track file of raw sectors, or a CUE sheet, cdrdao TOC or CHD\n"
    "whose first data track is read.\n"
    "  --strict       end with status 1 on a warning too\n"
    "  --json         one JSON object instead of lines\n"
    "  --verify       check every sector of every MODE1/2352 track; status 1 where one is bad\n"
    "  --table FILE   the .json table quarlow --table wrote of the track, which names the\n"
    "                 files that the opening sound and picture are read from\n"
    "  --for PLAYER   check the disc against what PLAYER takes instead (mednafen, mister,\n"
    "                 pocket, cdrdao, ... or all), status 1 where it lists anything\n"
    "  --             the end of the options, for an image whose name begins with -\n"
    "  --help, -h     this text\n"
    "  --version      the version line\n";

constexpr Option options_table[] = {
    {"--strict", ""},
    {"--json", ""},
    {"--verify", ""},
    {"--table", "the option needs a file"},
    {"--for", "the option needs a player"},
};

// The word --for takes for every player at once.
constexpr std::string_view every_player = "all";

// Refuses a --for that names no player, as the call reader refuses an option.
void judge_player(Arguments& call) {
    const char* word = call.last("--for");
    // A call that is already refused keeps its first reason, since only a call still set to run is
    // judged. The null test has to come before the comparisons, which would build a string_view
    // from the pointer.
    if (call.asks == Asks::run && word != nullptr && word != every_player &&
        disc::player_named(word) == nullptr) {
        call.asks = Asks::refused;
        call.refused = word;
        call.refusal = "--for takes a player: " + disc::player_words() + ", or all";
    }
}

// The disc at path checked against the player --for names, or every one; the exit status.
int check_players(const Arguments& call) {
    // The caller gets here only past answer_without_run, with a usage that needs one word, and
    // only where --for is given; front and last rely on both.
    const std::string path = call.words.front();
    const std::string_view word = call.last("--for");
    std::vector<const disc::PlayerRules*> chosen;
    // The addresses are kept after the loop ends, so disc::players() has to refer to lasting
    // storage and not to a temporary.
    for (const disc::PlayerRules& player : disc::players()) {
        if (word == every_player || word == player.word) {
            chosen.push_back(&player);
        }
    }
    // Every sector is read where a player is known to check them, or --verify asks; a bad one is
    // then a finding for every player, by its rule or as not known.
    const bool check_sectors =
        call.given("--verify") || std::ranges::any_of(chosen, [](const disc::PlayerRules* player) {
            // A player without a rule for bad sectors, or with one that takes them, does not cause
            // the slow read. With all, one player that has such a rule is enough to check the
            // sectors for everyone.
            const disc::Judgement judgement = disc::judge(*player, disc::Subject::bad_sectors, {});
            return judgement.rule != nullptr && judgement.verdict != disc::Verdict::takes;
        });
    disc::DiscDescription description;
    if (const work::Result result =
            disc_reading::describe_disc(path, description, {.check_sectors = check_sectors});
        !result.ok()) {
        return report_failure(program, system::Stream::output, result);
    }
    std::vector<disc_reading::PlayerCheck> checks;
    for (const disc::PlayerRules* player : chosen) {
        checks.push_back(disc_reading::check_for_player(description, *player));
    }
    const auto report =
        report_players(path, checks, word == every_player,
                       call.given("--json") ? ReportFormat::json : ReportFormat::text);
    if (say_answer(program, report.text) != EXIT_SUCCESS) {
        return EXIT_FAILURE;
    }
    // Anything listed fails the call here, with or without --strict.
    return report.warned ? EXIT_FAILURE : EXIT_SUCCESS;
}
constexpr std::string_view word_labels[] = {"IMAGE"};
constexpr Usage usage = {.program = program,
                         .text = usage_text,
                         .help = {},
                         .labels = word_labels,
                         .needed = 1,
                         .most = 1};

} // namespace

int run_quarlow_info(int argc, char** argv) {
    Arguments call = read_arguments(options_table, argc, argv);
    if (call.asks == Asks::version) {
        return say_answer(program, version_line);
    }
    judge_player(call);
    if (const auto status = answer_without_run(usage, call, argc)) {
        return *status;
    }
    // This path ends here, so --table and --strict have no effect on a call with --for.
    if (call.given("--for")) {
        return check_players(call);
    }
    disc_reading::ImageReading reading;
    const std::string& image = call.words.front();
    if (const work::Result result =
            disc_reading::read_image(image, reading, {.verify = call.given("--verify")});
        !result.ok()) {
        return report_failure(program, system::Stream::output, result);
    }
    std::optional<disc_reading::TrackTable> table;
    if (const char* path = call.last("--table")) {
        // emplace makes the table in place and hands it over to be filled, so the optional holds a
        // value exactly where --table was given.
        if (const work::Result result = disc_reading::read_track_table(path, table.emplace());
            !result.ok()) {
            return report_failure(program, system::Stream::output, result);
        }
    }
    const auto report = report_image(
        reading, call.given("--json") ? ReportFormat::json : ReportFormat::text, table);
    if (say_answer(program, report.text) != EXIT_SUCCESS) {
        return EXIT_FAILURE;
    }
    // Bad sectors fail the call without --strict, after the report is out: 1 gives "1 sector is
    // not sound", 3 give "3 sectors are not sound".
    if (report.bad_sectors != 0) {
        const std::uint64_t bad = report.bad_sectors;
        system::say_reason(program, image,
                           system::own_reason(std::to_string(bad) +
                                              (bad == 1 ? " sector is" : " sectors are") +
                                              " not sound"));
        return EXIT_FAILURE;
    }
    // The && binds before the ?:, so a warning fails the call only together with --strict.
    return call.given("--strict") && report.warned ? EXIT_FAILURE : EXIT_SUCCESS;
}

} // namespace quarlow::cli
