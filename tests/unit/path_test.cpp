// Paths as each system separates them, and a file's path as a sheet in another folder names it.
#include "system/file_system.hpp"
#include "system/path.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace quarlow;
using namespace quarlow::system;

// Pins how paths are split into folders on each system, then how a target is rewritten relative to
// the folder of a sheet that names it. The first test covers folder_length and is_absolute, with
// separate expectations for Windows and elsewhere; the second runs a table of cases through
// as_seen_from.
TEST(Path, SeparatesFoldersAsTheSystemDoes) {
    EXPECT_EQ(path::folder_length("game.iso"), 0u);
    // The length takes in the last separator, so the 4 here is also where the file's name starts.
    EXPECT_EQ(path::folder_length("out/d.cue"), 4u);
    EXPECT_EQ(path::folder_length("/a/b/"), 5u);
    EXPECT_TRUE(path::is_absolute("/a"));
    EXPECT_FALSE(path::is_absolute("a/b"));
    EXPECT_FALSE(path::is_absolute(""));
#if defined(_WIN32)
    EXPECT_EQ(path::folder_length("we\\ird.iso"), 3u);
    EXPECT_EQ(path::folder_length("C:game.iso"), 2u);
    EXPECT_TRUE(path::is_absolute("\\a"));
    EXPECT_TRUE(path::is_absolute("C:\\a"));
#else
    // Here a backslash and a colon are ordinary characters of a name, so neither ends a folder.
    EXPECT_EQ(path::folder_length("we\\ird.iso"), 0u);
    EXPECT_EQ(path::folder_length("C:game.iso"), 0u);
    EXPECT_FALSE(path::is_absolute("\\a"));
    EXPECT_FALSE(path::is_absolute("C:\\a"));
#endif
}

TEST(Path, NamesAFileAsSeenFromAnotherFolder) {
    std::string working;
    ASSERT_FALSE(file_system::current_folder(working).failed());
    struct Case {
        std::string folder;
        std::string target;
        std::string expected; // after the working folder where it is absolute
        bool absolute = false;
    };
    // From "a/b/" to "a/c/x.iso" the shared "a/" drops out, one ".." leaves "b", and "c/x.iso"
    // follows. From "../up/" the way back would need the working folder's own name, so the
    // absolute path is expected.
    const Case cases[] = {
        {"", "game.iso", "game.iso"},
        {"", "./game.iso", "game.iso"},
        {"", "a/./b.iso", "a/b.iso"},
        {"out/", "game.iso", "../game.iso"},
        {"./out/", "./game.iso", "../game.iso"},
        {"a/b/", "a/c/x.iso", "../c/x.iso"},
        {"a/b/", "a/b/x.iso", "x.iso"},
        {"out//", "in//x.iso", "../in/x.iso"},
        {"out/", "/abs/x.iso", "/abs/x.iso"},
        {"../up/", "x.iso", "/x.iso", true},
        {"../up/", "./x.iso", "/x.iso", true},
        {"/abs/", "x.iso", "/x.iso", true},
#if defined(_WIN32)
        {"out\\", "we\\ird.iso", "../we/ird.iso"},
#else
        {"out/", "we\\ird.iso", "../we\\ird.iso"},
        {"o\\ut/", "x.iso", "../x.iso"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder + " " + c.target);
        // The parentheses matter: without them an absolute case would compare with the working
        // folder alone.
        EXPECT_EQ(path::as_seen_from(c.folder, c.target), (c.absolute ? working : "") + c.expected);
    }
}

} // namespace
