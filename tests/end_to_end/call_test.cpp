// The three programs read their calls by one rule: options first, `--` ends them, --help and
// --version answer wherever they stand among them, the last value of an option given twice
// counts, and a call short of its words says which is missing.
#include "support/tool_test.hpp"

#include <string>
#include <vector>

namespace {

using namespace quarlow_test;

// A folder with a template, a ROM and the image quarlow made of them.
class Calls : public ToolTest {
protected:
    Calls() : ToolTest(test_bytes(4096, 61), test_bytes(12000, 62)) {
        EXPECT_EQ(run_tool(scratch.path(), with_paths("rom.raw", "game.iso")).status, 0);
    }
};

enum class Program { quarlow, info, disc };

struct CallCase {
    Program program;
    std::vector<std::string> arguments;
    int status;
    std::string shows; // what standard output begins with, after quarlow's title
    std::string errors;
};

const std::string info_usage = "usage: quarlow-info ";
const std::string disc_usage = "usage: quarlow-disc ";
const std::string info_version = "quarlow-info (Quarlow " QUARLOW_VERSION ")";
const std::string disc_version = "quarlow-disc (Quarlow " QUARLOW_VERSION ")";

TEST_F(Calls, AreReadByTheSameRulesInEveryProgram) {
    auto short_of_one = with_paths("rom.raw", "out.iso");
    short_of_one.pop_back();
    auto strict_short = short_of_one;
    strict_short.insert(strict_short.begin(), "--strict");
    // quarlow's eleven arguments, then words after them.
    const auto eleven_then = [](std::vector<std::string> after) {
        auto words = with_paths("rom.raw", "out.iso");
        words.insert(words.end(), after.begin(), after.end());
        return words;
    };
    auto ended_then_option = eleven_then({"--strict"});
    ended_then_option.insert(ended_then_option.begin(), "--");
    const CallCase cases[] = {
        // --help and --version wherever they stand among the options.
        {Program::quarlow, {"--strict", "--help", "out.iso"}, 0, usage_text, ""},
        {Program::info, {"--json", "-h", "game.iso"}, 0, info_usage, ""},
        {Program::disc, {"--toc", "--help", "d.cue"}, 0, disc_usage, ""},
        {Program::quarlow, {"--quiet", "--version"}, 0, "", ""},
        {Program::info, {"--strict", "--version", "x"}, 0, info_version, ""},
        {Program::disc, {"--single", "--version"}, 0, disc_version, ""},
        // An unknown option is named, wherever it stands among them.
        {Program::quarlow,
         {"--strict", "--bogus"},
         1,
         usage_text,
         "quarlow: --bogus: no such option\n"},
        {Program::info,
         {"--json", "--bogus", "game.iso"},
         1,
         info_usage,
         "quarlow-info: --bogus: no such option\n"},
        {Program::disc,
         {"--bogus", "d.cue", "game.iso"},
         1,
         disc_usage,
         "quarlow-disc: --bogus: no such option\n"},
        // Options come before the positional words.
        {Program::info,
         {"game.iso", "--json"},
         1,
         info_usage,
         "quarlow-info: --json: options come before IMAGE\n"},
        {Program::disc,
         {"d.cue", "game.iso", "--toc"},
         1,
         disc_usage,
         "quarlow-disc: --toc: options come before DISC.cue\n"},
        // quarlow takes no option after the eleven arguments, lest the image lack what it asks
        // for: an option of its own, with its value after = or not, @LIST, --help; after `--`
        // too, as no word after the eleventh is a name.
        {Program::quarlow, eleven_then({"--add", "game.iso", "--table", "t.inc"}), 1, usage_text,
         "quarlow: --add: options come before the eleven arguments\n"},
        {Program::quarlow, eleven_then({"extra", "--table=t.inc"}), 1, usage_text,
         "quarlow: --table=t.inc: options come before the eleven arguments\n"},
        {Program::quarlow, eleven_then({"@files.txt"}), 1, usage_text,
         "quarlow: @files.txt: options come before the eleven arguments\n"},
        {Program::quarlow, eleven_then({"-h"}), 1, usage_text,
         "quarlow: -h: options come before the eleven arguments\n"},
        {Program::quarlow, ended_then_option, 1, usage_text,
         "quarlow: --strict: options come before the eleven arguments\n"},
        // A call short of its words says which.
        {Program::info, {"--json"}, 1, info_usage, "quarlow-info: no IMAGE given\n"},
        {Program::disc, {"--toc"}, 1, disc_usage, "quarlow-disc: no DISC.cue given\n"},
        {Program::disc, {"d.cue"}, 1, disc_usage, "quarlow-disc: no DATA.iso given\n"},
        {Program::quarlow, strict_short, 1, usage_text, "quarlow: no Program Name given\n"},
        // ... but quarlow's calls without options print the usage alone, as they always have.
        {Program::quarlow, short_of_one, 1, usage_text, ""},
        {Program::quarlow, {"rom.raw"}, 1, usage_text, ""},
        {Program::quarlow, {"--"}, 1, usage_text, ""},
        // An option's value missing.
        {Program::quarlow, {"--ipl"}, 1, usage_text, "quarlow: --ipl: the option needs a file\n"},
        {Program::disc,
         {"--first-track"},
         1,
         disc_usage,
         "quarlow-disc: --first-track: the option needs an audio file\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const auto result = c.program == Program::quarlow ? run_tool(scratch.path(), c.arguments)
                            : c.program == Program::info
                                ? run_info_tool(scratch.path(), c.arguments)
                                : run_disc_tool(scratch.path(), c.arguments);
        EXPECT_EQ(result.status, c.status);
        const std::string shown = c.program == Program::quarlow && c.arguments[0] != "--quiet"
                                      ? after_title(result.output)
                                      : result.output;
        EXPECT_EQ(shown.rfind(c.shows, 0), 0u) << shown;
        EXPECT_EQ(result.errors, c.errors);
        EXPECT_EQ(list_folder(scratch.path()),
                  (std::vector<std::string>{"game.iso", "ipl.bin", "rom.raw"}));
    }
    // quarlow --version prints the title line alone, even after --quiet.
    EXPECT_EQ(run_tool(scratch.path(), {"--quiet", "--version"}).output,
              "Quarlow " QUARLOW_VERSION " - makes PC Engine CD-ROM images\n\n");
}

TEST_F(Calls, AnOptionGivenTwiceTakesItsLastValue) {
    auto arguments = with_paths("rom.raw", "out.iso");
    arguments.insert(arguments.begin(), {"--ipl", "missing.bin", "--ipl", "ipl.bin"});
    EXPECT_EQ(run(arguments).status, 0);
    EXPECT_TRUE(same_bytes(read_file(scratch / "out.iso"), example_image()));

    write_file(scratch / "a.pcm", std::string(300 * 2352, 'a'));
    write_file(scratch / "b.pcm", std::string(300 * 2352, 'b'));
    const auto disc = run_disc_tool(
        scratch.path(), {"--first-track", "a.pcm", "--first-track", "b.pcm", "d.cue", "game.iso"});
    EXPECT_EQ(disc.status, 0) << disc.errors;
    EXPECT_EQ(read_file(scratch / "d (Track 01).bin"), std::string(300 * 2352, 'b'));

    // After `--` a word that looks like an option is a name.
    const auto named = run_disc_tool(scratch.path(), {"--", "-d.cue", "game.iso"});
    EXPECT_EQ(named.status, 0) << named.errors;
    EXPECT_TRUE(std::filesystem::exists(scratch / "-d.cue"));
}

} // namespace
