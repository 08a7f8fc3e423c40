// quarlow-info as its users see it: an image in, its fields, warnings and rebuild command out.
// Here, the cases that change the machine for their time: mounts, kernel settings, other users'
// files (ctest -LE machine leaves them out).
#include "end_to_end/info_fixture.hpp"

namespace {

using namespace quarlow_test;

#if !defined(_WIN32)

TEST_F(Info, AReportThatCannotBeWrittenIsAFailureAndAReaderThatLeftIsNone) {
    make("game.iso", example_values);
    fs::create_directory(scratch / "small");
    const Mount small(scratch / "small", {"mount", "-t", "tmpfs", "-o", "size=64k", "quarlow-test",
                                          (scratch / "small").string()});
    std::string shim;
    for (const auto& setting : shim_environment({"QUARLOW_SHIM_FAIL=stdout:5"})) {
        shim += setting + " ";
    }
    struct Case {
        const char* what;
        std::string command;
        std::string reason;
    };
    std::vector<Case> cases = {
        {"a full device", "quarlow-info --json game.iso > /dev/full", "No space left on device"},
        {"an I/O error", shim + "quarlow-info game.iso > report", "Input/output error"},
    };
    if (small.unavailable().empty()) {
        run_shell(scratch.path(), "cat /dev/zero > small/filler 2> /dev/null");
        cases.push_back({"a full file system", "quarlow-info --json game.iso > small/report",
                         "No space left on device"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run_shell(scratch.path(), c.command + " 2> errors"), 1);
        EXPECT_EQ(read_file(scratch / "errors"),
                  "quarlow-info: standard output: " + c.reason + "\n");
    }
    // Nobody reads the report: it ends quietly, with the status the image gives.
    const auto gone = run_info_tool(scratch.path(), {"game.iso"}, {.closed_output = true});
    EXPECT_EQ(gone.signal, 0);
    EXPECT_EQ(gone.status, 0);
    EXPECT_EQ(gone.errors, "");
}

#endif

} // namespace
