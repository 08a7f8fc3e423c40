// What the programs' work shares, on real files in a fresh folder: inputs opened as a stream or as
// a regular file alone, read whole or as bounded text, @LIST files and their bounds, the outputs'
// failures as Results, the kinds of tables, and the warnings counted as they are told.
#include "disc/cd.hpp"
#include "support/scratch.hpp"
#include "system/buffer.hpp"
#include "system/output_set.hpp"
#include "work/inputs.hpp"
#include "work/lists.hpp"
#include "work/outputs.hpp"
#include "work/table_kinds.hpp"
#include "work/warnings.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>

#include <fstream>
#include <thread>
#endif

namespace {

using namespace quarlow;
using namespace quarlow_test;
using work::Failure;
namespace fs = std::filesystem;
namespace file_system = system::file_system;

// Copies the first bytes of a buffer into a string for comparing. The count is passed in because a
// buffer's span may be longer than what was read into it; it must not be more than the span holds.
std::string text_of(system::Buffer& buffer, std::uint64_t bytes) {
    return {reinterpret_cast<const char*>(buffer.bytes().data()), static_cast<std::size_t>(bytes)};
}

TEST(Inputs, AreOpenedAndDescribedOrToldWhyNot) {
    Scratch scratch;
    write_file(scratch / "rom.bin", "ROM");
    work::Source source;
    // Opening fills in the source: the file, its description and the path as it was given.
    ASSERT_TRUE(work::open_input((scratch / "rom.bin").string(), source).ok());
    EXPECT_EQ(source.entry.kind, file_system::Kind::regular);
    EXPECT_EQ(source.entry.size, 3u);
    EXPECT_EQ(source.path, (scratch / "rom.bin").string());

    work::Source missing;
    const auto none = work::open_input((scratch / "none.bin").string(), missing);
    // A failure carries its kind and, as its subject, the path it is about, so that a caller can
    // tell a missing file from one that cannot be read.
    EXPECT_EQ(none.failure, Failure::not_found);
    EXPECT_EQ(none.subject, (scratch / "none.bin").string());

    // The caller words the refusal: open_regular_input calls this with the entry it found, and the
    // text comes back as the failure's own reason.
    const auto refusal = [](const file_system::Entry& entry) {
        return "it is " + std::string(entry.what);
    };
    work::Source regular;
    EXPECT_TRUE(work::open_regular_input((scratch / "rom.bin").string(), regular, refusal).ok());
#if !defined(_WIN32)
    // A folder opens, and is no regular file; Windows opens no folder to read.
    work::Source folder;
    const auto refused = work::open_regular_input(scratch.path().string(), folder, refusal);
    EXPECT_EQ(refused.failure, Failure::cannot_read);
    EXPECT_EQ(refused.reason.own, "it is a folder");
    work::Source looked;
    // Looking at an input only describes it, so a folder is accepted here though the call above
    // refuses it.
    EXPECT_TRUE(work::look_at_input(scratch.path().string(), looked).ok());
    EXPECT_EQ(looked.entry.kind, file_system::Kind::folder);
#endif
}

#if !defined(_WIN32)
// A stream is read whole into memory up to its bound, and past it into a scratch file in TMPDIR
// that has no name, the user's alone; the largest disc's bytes so too. One of a byte more is
// refused there, as end_to_end/bound_test.cpp holds.
TEST(Inputs, AStreamIsReadWholeIntoMemoryOrAScratchFileOfNoName) {
    Scratch scratch;
    // TMPDIR is pointed at an empty folder of the test's own, so that listing it later shows
    // whether a scratch file left a name there.
    fs::create_directory(scratch / "tmp");
    const char* before = std::getenv("TMPDIR");
    // The value is copied at once, as the text that getenv points to may change when setenv is
    // called. The pointer itself is used later only to tell whether the variable was set.
    const std::string kept_tmpdir = before != nullptr ? before : "";
    ASSERT_EQ(setenv("TMPDIR", (scratch / "tmp").c_str(), 1), 0);
    ASSERT_EQ(mkfifo((scratch / "fifo").c_str(), 0600), 0);
    std::string piece(1 << 20, '\0');
    for (std::size_t i = 0; i < piece.size(); ++i) {
        // The pattern repeats every 251 bytes, which does not divide the size of any power-of-two
        // block, so bytes shifted by such a block would show as a difference.
        piece[i] = static_cast<char>(i % 251);
    }
    // The bound itself, which must stay in memory, one byte more, which must not, and the largest
    // size that is accepted.
    for (const std::uint64_t bytes :
         {work::most_in_memory, work::most_in_memory + 1, disc::largest_disc_size}) {
        SCOPED_TRACE(bytes);
        // A second thread has to write: opening a FIFO waits for its other end, and a pipe holds
        // far less than these sizes, so a single thread would block on itself.
        std::thread writer([&] {
            std::ofstream out(scratch / "fifo", std::ios::binary);
            for (std::uint64_t left = bytes; left > 0;) {
                const auto n =
                    static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
                if (!out.write(piece.data(), static_cast<std::streamsize>(n))) {
                    break; // the reader stopped
                }
                left -= n;
            }
        });
        work::Source source;
        ASSERT_TRUE(work::open_input((scratch / "fifo").string(), source).ok());
        // Kept for comparison, since read_whole may put a scratch file in the place of the
        // source's file but must leave the entry as it was.
        const auto fifo = source.entry;
        system::Buffer whole;
        std::uint64_t got = 0;
        work::Kept kept = work::Kept::in_memory;
        const auto read = work::read_whole(source, whole, 0, got, kept);
        // Comes before the join: if the read stopped early, the writer could be waiting for room
        // in the pipe, and the join would wait for it in turn.
        if (kept == work::Kept::in_memory) {
            source.file = file_system::File(); // the writer is let go
        }
        // Joined before the result is asserted, as a failed ASSERT leaves the function, and
        // destroying a thread that is not joined ends the program.
        writer.join();
        ASSERT_TRUE(read.ok()) << read.reason.own;
        EXPECT_EQ(got, bytes);
        EXPECT_EQ(source.entry.identity, fifo.identity) << "the source is still the FIFO";
        if (bytes == work::most_in_memory) {
            EXPECT_EQ(kept, work::Kept::in_memory);
            // What was read into memory leaves the source's file closed.
            EXPECT_FALSE(source.file.is_open());
            // The first mebibyte alone is compared, one whole piece of the pattern; the count
            // above covers the rest.
            EXPECT_EQ(text_of(whole, got).substr(0, piece.size()), piece);
            continue;
        }
        EXPECT_EQ(kept, work::Kept::in_scratch_file);
        EXPECT_EQ(whole.capacity(), 0u) << "the memory is given back";
        // The scratch file, of every byte, the user's alone, at its start, and no name in TMPDIR.
        file_system::Entry entry;
        // Describes the file that the source holds now, apart from source.entry, which still tells
        // of the FIFO.
        ASSERT_FALSE(file_system::describe(source.file, entry).failed());
        EXPECT_EQ(entry.kind, file_system::Kind::regular);
        EXPECT_EQ(entry.size, bytes);
        EXPECT_EQ(entry.mode, 0600u);
        // No links means that the name is already removed while the file is open, so the system
        // frees the file when it is closed, even if the program is killed.
        EXPECT_EQ(entry.links, 0u);
        EXPECT_EQ(list_folder(scratch / "tmp"), std::vector<std::string>{});
        std::string start(piece.size(), '\0');
        std::size_t read_now = 0;
        // Reads without seeking first, so the match below holds only if read_whole left the file
        // at its start.
        ASSERT_FALSE(file_system::read_up_to(
                         source.file,
                         std::span(reinterpret_cast<std::uint8_t*>(start.data()), start.size()),
                         read_now)
                         .failed());
        EXPECT_EQ(start, piece);
    }
    // A variable that was not set before is removed again rather than set to an empty text, as the
    // two are not the same to a program that reads it.
    EXPECT_EQ(before != nullptr ? setenv("TMPDIR", kept_tmpdir.c_str(), 1) : unsetenv("TMPDIR"), 0);
}

TEST(Inputs, AFifoIsLookedAtWithoutWaitingForItsWriter) {
    Scratch scratch;
    // Nothing ever opens this FIFO to write. Opening one to read normally waits for a writer, so a
    // call that did so would hang the test instead of failing it.
    ASSERT_EQ(mkfifo((scratch / "fifo").c_str(), 0600), 0);
    work::Source looked;
    ASSERT_TRUE(work::look_at_input((scratch / "fifo").string(), looked).ok());
    EXPECT_EQ(looked.entry.kind, file_system::Kind::other);
    work::Source regular;
    // The refusal of what is no regular file must come without waiting, too.
    const auto refused = work::open_regular_input(
        (scratch / "fifo").string(), regular,
        [](const file_system::Entry&) { return std::string("no regular file"); });
    EXPECT_EQ(refused.failure, Failure::cannot_read);
    EXPECT_EQ(refused.reason.own, "no regular file");
}
#endif

TEST(Inputs, AreReadWholeFromWhereTheyStandAndClosed) {
    Scratch scratch;
    const std::string bytes = test_bytes(300000, 1);
    write_file(scratch / "big.bin", bytes);
    // The guess is only a hint of the size: none, far too small and exact must all give the same
    // bytes.
    for (const std::uint64_t guess : {std::uint64_t{0}, std::uint64_t{10}, std::uint64_t{300000}}) {
        SCOPED_TRACE(guess);
        work::Source source;
        ASSERT_TRUE(work::open_input((scratch / "big.bin").string(), source).ok());
        system::Buffer whole;
        std::uint64_t got = 0;
        // Starts as the value that is not expected, so the check below fails if read_whole does
        // not set it.
        work::Kept kept = work::Kept::in_scratch_file;
        ASSERT_TRUE(work::read_whole(source, whole, guess, got, kept).ok());
        EXPECT_EQ(kept, work::Kept::in_memory);
        EXPECT_EQ(got, bytes.size());
        EXPECT_EQ(text_of(whole, got), bytes);
        // Once the bytes are in memory the file is no longer needed, and read_whole has closed it.
        EXPECT_FALSE(source.file.is_open());
    }
}

// Sets an environment variable for the test's time, as it was before at its end.
class Setting {
public:
    // Saves the old value before it sets the new one. Settings of the same name can be nested:
    // each saves what the one before it set, and as they are destroyed in reverse order the first
    // value comes back last.
    Setting(const char* name, const std::string& value) : name_(name) {
        const char* before = std::getenv(name);
        had_ = before != nullptr;
        // A copy, because the text behind the pointer may not outlive the change made next.
        before_ = had_ ? before : "";
        put(value);
    }
    // Runs also when a failed ASSERT leaves the test early, so later tests in the same process do
    // not see the changed variable.
    ~Setting() {
        if (had_) {
            put(before_);
        } else {
#if defined(_WIN32)
            _putenv_s(name_, "");
#else
            unsetenv(name_);
#endif
        }
    }

private:
    void put(const std::string& value) {
#if defined(_WIN32)
        _putenv_s(name_, value.c_str());
#else
        // The 1 lets setenv replace a value that is already there.
        setenv(name_, value.c_str(), 1);
#endif
    }
    // The pointer is kept and not the text, so the name must outlive the object; a string literal
    // does.
    const char* name_;
    // Tells a variable that was not set from one that was set to an empty text, which before_
    // alone cannot.
    bool had_ = false;
    std::string before_;
};

TEST(Inputs, AFileReadWholePastWhatMemoryKeepsIsKeptInAScratchFileOfItsOwn) {
    // As where the image is written in place: every byte at hand, in a scratch file in TMPDIR
    // that leaves no name there.
    Scratch scratch;
    fs::create_directory(scratch / "tmp");
    const Setting tmpdir("TMPDIR", (scratch / "tmp").string());
    // Three bytes past the bound of 64 MiB, 67108867 in all, so even an exact guess of the size
    // must not keep them in memory.
    const std::string bytes = test_bytes(static_cast<std::size_t>(work::most_in_memory) + 3, 2);
    write_file(scratch / "big.bin", bytes);
    work::Source source;
    ASSERT_TRUE(work::open_input((scratch / "big.bin").string(), source).ok());
    system::Buffer whole;
    std::uint64_t got = 0;
    work::Kept kept = work::Kept::in_memory;
    ASSERT_TRUE(work::read_whole(source, whole, bytes.size(), got, kept).ok());
    EXPECT_EQ(kept, work::Kept::in_scratch_file);
    EXPECT_EQ(got, bytes.size());
#if !defined(_WIN32)
    // Windows may show the name of a file whose removal waits for its close until then.
    EXPECT_EQ(list_folder(scratch / "tmp"), std::vector<std::string>{});
#endif
    std::string read(bytes.size(), '\0');
    std::size_t read_now = 0;
    ASSERT_FALSE(file_system::read_up_to(
                     source.file,
                     std::span(reinterpret_cast<std::uint8_t*>(read.data()), read.size()), read_now)
                     .failed());
    // Every byte is there and is read from the start, without a seek after read_whole.
    EXPECT_EQ(read_now, bytes.size());
    // Compared as a plain truth, so that a failure does not print two texts of 64 MiB.
    EXPECT_TRUE(read == bytes);
    EXPECT_FALSE(file_system::close(source.file).failed());
    // Checked on every platform, since after the close no name may be left even where one could
    // still be seen before it.
    EXPECT_EQ(list_folder(scratch / "tmp"), std::vector<std::string>{});
    // Where no scratch file can be made there, the failure says where it was to be.
    const Setting missing("TMPDIR", (scratch / "missing").string());
    // Opened anew, as the first source's file has been given up and closed.
    work::Source again;
    ASSERT_TRUE(work::open_input((scratch / "big.bin").string(), again).ok());
    const auto refused = work::read_whole(again, whole, bytes.size(), got, kept);
    EXPECT_EQ(refused.failure, Failure::cannot_read);
    // A match at position 0 means that the reason begins with this text. What follows the colon is
    // the system's own wording and differs between platforms, so it is left out.
    EXPECT_EQ(refused.reason.own.rfind("its bytes past 64 MiB are kept in a scratch file in " +
                                           (scratch / "missing").string() + ", which failed: ",
                                       0),
              0u)
        << refused.reason.own;
}

TEST(Inputs, AreReadAsTextUpToTheirBound) {
    Scratch scratch;
    write_file(scratch / "sheet.cue", std::string(100, 'x'));
    for (const std::size_t most : {std::size_t{100}, std::size_t{99}}) {
        SCOPED_TRACE(most);
        work::Source source;
        ASSERT_TRUE(work::open_input((scratch / "sheet.cue").string(), source).ok());
        std::string text = "start";
        // The bound is on the whole text, with what it held before: "start" has 5 bytes and the
        // file 100, so 105 is just enough and 104 is refused.
        const auto read = work::read_text(source, text, most + 5, "a CUE sheet");
        if (most == 100) {
            EXPECT_TRUE(read.ok());
            // The file's text is added to the end of what was there, not put in its place.
            EXPECT_EQ(text, "start" + std::string(100, 'x'));
        } else {
            EXPECT_EQ(read.failure, Failure::cannot_read);
            EXPECT_EQ(read.reason.own, "it is too large for a CUE sheet");
        }
    }
}

TEST(Inputs, AreReadExactlyAtAnOffsetOrToldWhereTheyEnd) {
    Scratch scratch;
    write_file(scratch / "data.bin", "0123456789");
    work::Source source;
    ASSERT_TRUE(work::open_input((scratch / "data.bin").string(), source).ok());
    std::array<std::uint8_t, 3> a{};
    std::array<std::uint8_t, 4> b{};
    // The pieces are filled one after the other from a single stretch of the file, 7 bytes in all.
    const std::span<std::uint8_t> pieces[] = {a, b};
    // From offset 3 exactly 7 of the 10 bytes are left, so the read ends on the last byte of the
    // file without being short.
    ASSERT_TRUE(work::read_exactly_at(source, 3, pieces).ok());
    EXPECT_EQ(std::string(a.begin(), a.end()) + std::string(b.begin(), b.end()), "3456789");
    // From offset 4 only 6 bytes are left for 7, and a partly filled result counts as a failure.
    const auto short_read = work::read_exactly_at(source, 4, pieces);
    EXPECT_EQ(short_read.failure, Failure::cannot_read);
    EXPECT_EQ(short_read.reason.own, "it ended while it was read");
}

TEST(Inputs, ThatAnOutputWouldGoIntoAreNamedWithTheirWords) {
    Scratch scratch;
    write_file(scratch / "rom.bin", "ROM");
    work::Source rom;
    ASSERT_TRUE(work::open_input((scratch / "rom.bin").string(), rom).ok());
    // Pointers to the sources are passed, so each source must live as long as the list is in use.
    const work::Source* sources[] = {&rom};
    const auto refused = work::refused_inputs("table", sources);
    ASSERT_EQ(refused.size(), 1u);
    // An input is known by its identity on the file system, so an output can be matched with it
    // under another path as well.
    EXPECT_EQ(refused[0].identity, rom.entry.identity);
    EXPECT_EQ(refused[0].refusal,
              "the table would go into " + rom.path + ", which it is made from");
    // The name is the last part of the path, while the refusal gives the path in full.
    EXPECT_EQ(refused[0].name, "rom.bin");
    const auto endless = work::longer_than_any_disc("x");
    EXPECT_EQ(endless.failure, Failure::endless);
    EXPECT_EQ(endless.reason.own, "it goes on past the 450000 blocks of the largest disc");
}

// One list file's text and what must come of it: its words in order, or the reason why it is
// refused.
struct ListCase {
    const char* what;
    std::string text;
    std::vector<std::string> words;
    std::string refusal; // empty where the list is read
};

TEST(Lists, AreLinesOfWordsUpToTheirBounds) {
    // The longest word a list may hold; the case after it adds a single byte to pass the bound.
    const std::string long_word(8192, 'w');
    // The zero byte's text is given with its length, 6, or it would end at the zero. The last two
    // cases aim at the edge of 64 KiB: 32768 lines of "x" and a line feed fill it exactly, so a
    // new line starts the next piece, and 65533 line feeds before "word" leave "wor" on one side
    // and "d" on the other.
    const ListCase cases[] = {
        {"lines, carriage returns, empty lines, no line feed at the end",
         "--add\r\na.bin\n\n\r\n--reserve=3\nlast",
         {"--add", "a.bin", "--reserve=3", "last"},
         ""},
        {"the longest word", long_word + "\n", {long_word}, ""},
        {"a word too long",
         long_word + "w\n",
         {},
         "line 1 has more than 8192 bytes, more than a "
         "word of a call"},
        {"a zero byte",
         std::string("a\nb\0c\n", 6),
         {},
         "line 2 holds a zero byte, which no word "
         "of a call can"},
        {"a line feed that ends a piece it is read in",
         [] {
             std::string text;
             for (int i = 0; i < (32 << 10); ++i) {
                 text += "x\n";
             }
             return text + "y\n";
         }(),
         [] {
             std::vector<std::string> words(32 << 10, "x");
             words.emplace_back("y");
             return words;
         }(),
         ""},
        {"a word across the pieces it is read in",
         std::string((64 << 10) - 3, '\n') + "word\n",
         {"word"},
         ""},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        write_file(scratch / "list", c.text);
        std::deque<std::string> words;
        std::vector<file_system::Identity> lists;
        std::uint64_t bytes = 0;
        const auto read = work::read_list((scratch / "list").string(), words, lists, bytes);
        // An accepted list is compared as an empty text, so a refusal that was not expected shows
        // its reason in the failure.
        EXPECT_EQ(read.ok() ? std::string() : read.reason.own, c.refusal);
        if (c.refusal.empty()) {
            EXPECT_EQ(std::vector<std::string>(words.begin(), words.end()), c.words);
            EXPECT_EQ(lists.size(), 1u);
            // The count takes in every byte of the file, line ends and empty lines too, and not
            // just the words.
            EXPECT_EQ(bytes, c.text.size());
        } else {
            EXPECT_EQ(read.failure, Failure::cannot_read);
            // A refused list is not added to the identities.
            EXPECT_TRUE(lists.empty());
        }
    }
}

TEST(Lists, OfACallHoldFourMebibytesTogether) {
    Scratch scratch;
    write_file(scratch / "list", "0123456789");
    // The count handed in stands for lists already read. With 10 bytes to come, the first value
    // ends exactly on the bound, which is allowed, and the second goes one byte past it.
    for (const std::uint64_t before : {work::largest_lists - 10, work::largest_lists - 9}) {
        SCOPED_TRACE(before);
        std::deque<std::string> words;
        std::vector<file_system::Identity> lists;
        std::uint64_t bytes = before;
        const auto read = work::read_list((scratch / "list").string(), words, lists, bytes);
        if (before == work::largest_lists - 10) {
            EXPECT_TRUE(read.ok());
            // The count is added to, not set, which is what lets several lists share the one
            // bound.
            EXPECT_EQ(bytes, work::largest_lists);
        } else {
            EXPECT_EQ(read.reason.own, "it goes on past 4194304 bytes, the most that the lists of "
                                       "a call hold together");
        }
    }
    std::deque<std::string> words;
    std::vector<file_system::Identity> lists;
    std::uint64_t bytes = 0;
    EXPECT_EQ(work::read_list((scratch / "none").string(), words, lists, bytes).failure,
              Failure::not_found);
}

TEST(Outputs, TellTheirFailuresByTheFileTheyFailedOn) {
    Scratch scratch;
    write_file(scratch / "input", "in");
    work::Source input;
    ASSERT_TRUE(work::open_input((scratch / "input").string(), input).ok());
    const work::Source* sources[] = {&input};
    // The inputs are turned into refusals once, and each open below is checked against the same
    // list.
    const auto refused = work::refused_inputs("set", sources);
    system::OutputSet outputs(2);
    // Opening an input's own path as an output fails with the wording made for that input. It
    // takes no place in the set: a.txt, opened next, is outputs[0].
    const auto into_input = work::open_output(outputs, (scratch / "input").string(), refused, 0);
    EXPECT_EQ(into_input.failure, Failure::cannot_create);
    EXPECT_EQ(into_input.reason.own, refused[0].refusal);
    ASSERT_TRUE(work::open_output(outputs, (scratch / "a.txt").string(), refused, 2).ok());
    // The numbers 2 and 3 are the lengths of the texts written to these files below.
    ASSERT_TRUE(work::open_output(outputs, (scratch / "b.txt").string(), refused, 3).ok());
    // The same path a second time is refused, and the two outputs already open stay usable.
    const auto twice = work::open_output(outputs, (scratch / "b.txt").string(), refused, 0);
    EXPECT_EQ(twice.failure, Failure::cannot_create);
    // The folder is not there, so the old file cannot be retired. That failure has a kind of its
    // own and does not stop the commit below.
    const auto retired =
        work::retire_output(outputs, (scratch / "no folder" / "old").string(), refused);
    EXPECT_EQ(retired.failure, Failure::cannot_remove);
    EXPECT_TRUE(work::write_text(outputs[0], "aa").ok());
    EXPECT_TRUE(work::write_text(outputs[1], "bbb").ok());
    std::vector<std::string> told;
    // Warnings hand each text to this function, so the test can see whether the commit told any.
    work::Warnings warnings{[&](std::string_view text) { told.emplace_back(text); }};
    // Must come after all the writes; the files are then read back under their final names.
    ASSERT_TRUE(work::commit_outputs(outputs, warnings).ok());
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(read_file(scratch / "a.txt"), "aa");
    EXPECT_EQ(read_file(scratch / "b.txt"), "bbb");
}

#if !defined(_WIN32)
TEST(Outputs, AWriteThatFailsIsTheOutputsFailure) {
    system::OutputSet outputs(1);
    // This device can be opened for writing, but a write to it fails as if the disk were full. The
    // failure thus arises in the write and not in the open.
    ASSERT_TRUE(work::open_output(outputs, "/dev/full", {}, 0).ok());
    const auto wrote = work::write_text(outputs[0], "x");
    EXPECT_EQ(wrote.failure, Failure::cannot_write);
    // The failure names the path, although write_text was handed only the output.
    EXPECT_EQ(wrote.subject, "/dev/full");
}
#endif

TEST(TableKinds, AreJudgedByTheEndingOfEachPath) {
    // Upper case counts as well: "b.S" and "c.ASM" are accepted like their small forms.
    const char* good[] = {"a.inc", "b.S", "c.ASM", "d.h", "e.json"};
    EXPECT_TRUE(work::check_table_kinds(good).ok());
    // Two of these endings are unknown, and the first in order is the one that is told.
    const char* bad[] = {"a.inc", "b.txt", "c.md"};
    const auto checked = work::check_table_kinds(bad);
    EXPECT_EQ(checked.failure, Failure::cannot_create);
    EXPECT_EQ(checked.subject, "b.txt");
    EXPECT_EQ(checked.reason.own, "no kind of table ends so: .inc, .s or .asm for an assembler, "
                                  ".h for C, .json for a listing");
}

TEST(Warnings, AreToldAndCountedButForAnEmptyText) {
    std::vector<std::string> told;
    work::Warnings warnings{[&](std::string_view text) { told.emplace_back(text); }};
    // An empty text is neither told nor counted, so a caller may add the result of a check without
    // testing it first.
    warnings.add("");
    warnings.add("one");
    warnings.add("two");
    EXPECT_EQ(warnings.count, 2u);
    EXPECT_EQ(told, (std::vector<std::string>{"one", "two"}));
    const auto result = work::failed(Failure::cannot_read, "x", system::own_reason("why"));
    EXPECT_FALSE(result.ok());
    // A Result made with no failure is a success, so a function can return an empty one when all
    // went well.
    EXPECT_TRUE(work::Result{}.ok());
}

} // namespace
