// quarlow-disc over an older disc, as a build loop runs it many times a day: the older disc whole
// or the new one whole, whatever fails or comes meanwhile and wherever the disc is kept, never the
// two mixed, no temporary file left, the older disc's files that the new one has not gone with it
// and the user's own files untouched; inputs that never hang; outputs that are never inputs nor
// each other.
// Here, the cases that change the machine for their time: mounts, kernel settings, other users'
// files (ctest -LE machine leaves them out).
#include "end_to_end/disc_replace_fixture.hpp"

namespace {

using namespace quarlow_test;

TEST_F(OlderDiscs, AnEndingSignalWhileTheDiscIsWrittenLeavesTheOlderDiscAndNoTemporaryFile) {
    // Through FUSE every file of the disc has a name of its own while it is written.
    const FuseView fuse(scratch / "real", scratch / "fuse");
    if (!fuse.unavailable().empty()) {
        GTEST_SKIP() << fuse.unavailable();
    }
    const fs::path where = scratch / "fuse";
    put_inputs(where);
    const Scratch held;
    for (const bool replacing : {true, false}) {
        for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
            SCOPED_TRACE(testing::Message()
                         << "signal " << number << (replacing ? ", replacing" : ", new"));
            for (const auto& name : list_folder(where)) {
                fs::remove(where / name);
            }
            put_inputs(where);
            if (replacing) {
                ASSERT_EQ(disc(older_call, {}, where).status, 0);
            }
            const Files before = files_in(where);
            fs::remove(held / "waiting");
            fs::remove(held / "go");
            // Held in the first large write, when every file of the disc has been made.
            auto tool = start_disc_tool(
                where,
                {"--toc", "--first-track", "a2.pcm", "g.cue", "game.iso", "a1.pcm", "a3.pcm"},
                {.environment = shim_environment(
                     {"QUARLOW_SHIM_WAIT=write", "QUARLOW_SHIM_DIR=" + held.path().string()})});
            ASSERT_TRUE(wait_for_shim(held.path()));
            signal_tool(tool, number);
            write_file(held / "go", "");
            EXPECT_EQ(wait_for_tool(tool).signal, number);
            expect_files(files_in(where), before);
        }
    }
    // At any moment of a run: the older disc whole or the new one, and nothing else.
    for (const auto& name : list_folder(where)) {
        fs::remove(where / name);
    }
    put_inputs(where);
    ASSERT_EQ(disc(older_call, {}, where).status, 0);
    const Files older = files_in(where);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(disc(newer_call, {}, where).status, 0);
    const auto whole = std::chrono::steady_clock::now() - started;
    const Files newer = files_in(where);
    int ended = 0;
    for (int tenth = 1; tenth < 10; ++tenth) {
        SCOPED_TRACE(testing::Message() << "a signal at " << tenth << " tenths of a run");
        for (const auto& name : list_folder(where)) {
            fs::remove(where / name);
        }
        put_inputs(where);
        ASSERT_EQ(disc(older_call, {}, where).status, 0);
        auto tool = start_disc_tool(where, newer_call);
        std::this_thread::sleep_for(whole * tenth / 10);
        signal_tool(tool, SIGTERM);
        const auto result = wait_for_tool(tool);
        ended += result.signal == SIGTERM ? 1 : 0;
        const Files found = files_in(where);
        if (found != newer) {
            expect_files(found, older);
        }
    }
    EXPECT_GT(ended, 0) << "the signal never came before the end";
}

TEST_F(OlderDiscs, OnExfatThroughFuseADiscIsMadeAndReplacedAndNeverWrittenOverAnInput) {
    // The usual SD card of an FPGA console: no second names, renames only over what is there,
    // and names that differ in case alone are one.
    fs::create_directory(scratch / "exfat");
    const LoopMount exfat(scratch / "exfat", "exfat", 32);
    if (!exfat.unavailable().empty()) {
        GTEST_SKIP() << exfat.unavailable() << " (Debian's exfat-fuse and exfatprogs)";
    }
    const fs::path card = scratch / "exfat";
    put_inputs(card);
    for (const auto& call : {older_call, newer_call}) {
        SCOPED_TRACE(testing::PrintToString(call));
        const auto result = disc(call, {}, card);
        EXPECT_EQ(result.status, 0) << result.output << result.errors;
        EXPECT_EQ(result.errors, "");
        expect_files(files_in(card), made_by(call));
    }
    // The older disc's files go with it when the new one names its sheet in another case.
    ASSERT_EQ(disc(older_call, {}, card).status, 0);
    auto upper = newer_call;
    std::ranges::replace(upper, std::string("g.cue"), std::string("G.cue"));
    ASSERT_EQ(disc(upper, {}, card).status, 0);
    for (const auto& name : list_folder(card)) {
        std::string lower = name;
        std::ranges::transform(lower, lower.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        EXPECT_EQ(lower.find("(track 04)"), std::string::npos) << name << " of the older disc";
    }
    EXPECT_EQ(list_folder(card).size(), made_by(newer_call).size());
    // An input that is an output by the card's rule.
    fs::copy_file(scratch / "game.iso", card / "X (Track 02).bin");
    const Files before = files_in(card);
    const auto result = disc({"x.cue", "X (Track 02).bin"}, {}, card);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "can't create x (Track 02).bin\n");
    EXPECT_EQ(result.errors, "quarlow-disc: x (Track 02).bin: the disc would go into X (Track "
                             "02).bin, which it is made from\n");
    expect_files(files_in(card), before);
}

} // namespace
