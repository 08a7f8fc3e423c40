// quarlow-info's work and the one reader of a data track, on real files in a fresh folder: a
// disc's first data track read alike from its data image, its track file of raw sectors, each of
// its sheets' layouts and its TOC; the image's own size beside the zeros at its track's end; a
// table area; and what is refused, told by the file it is refused on.
#include "disc/sector.hpp"
#include "disc_reading/data_track_reader.hpp"
#include "disc_reading/read_image.hpp"
#include "unit/disc_work.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#if !defined(_WIN32)
#include <sys/stat.h>

#include <fstream>
#include <thread>
#endif

namespace {

using namespace quarlow;
using namespace quarlow_test;
using namespace std::string_literals;
using disc_reading::Container;
using work::Failure;
namespace fs = std::filesystem;

constexpr std::size_t block = 2048;
constexpr std::size_t sector = 2352;

// A folder with a data image of a ROM whose last three blocks are zeros, and a table area in the
// image's block 4; and discs made of it.
class DiscReading : public ::testing::Test {
protected:
    DiscReading()
        : rom(test_bytes(2 * block + 100, 31) + "QRLTABLE\1"s + std::string(6, '\0') +
              std::string(block - 115, 'r') + std::string(3 * block, '\0')),
          image(data_image(rom, 3)) {
        write_file(scratch / "game.iso", image);
    }

    // Makes the disc named sheet (in the folder) of the layout, a TOC too.
    void make(const std::string& sheet, disc::Layout layout) {
        disc_making::DiscRequest request;
        const std::string sheet_path = (scratch / sheet).string();
        const std::string data = (scratch / "game.iso").string();
        request.sheet = sheet_path.c_str();
        request.data = data.c_str();
        request.audio = {nullptr};
        request.layout = layout;
        request.toc = true;
        std::vector<std::string> warnings;
        ASSERT_TRUE(make_disc(request, warnings).ok());
    }

    disc_reading::ImageReading read(const std::string& name) {
        disc_reading::ImageReading reading;
        const auto result = disc_reading::read_image((scratch / name).string(), reading);
        EXPECT_TRUE(result.ok()) << result.subject << ": " << result.reason.own;
        return reading;
    }

    Scratch scratch;
    std::string rom;
    std::string image;
};

TEST_F(DiscReading, ReadsADataImagesBootAreaSizeAndTableArea) {
    const auto reading = read("game.iso");
    EXPECT_EQ(reading.size, image.size());
    EXPECT_FALSE(reading.track);
    EXPECT_EQ(std::string(reading.boot_area.begin(), reading.boot_area.end()),
              image.substr(0, 4096));
    ASSERT_TRUE(reading.table);
    EXPECT_EQ(reading.table->block, 4u);
    EXPECT_EQ(reading.table->offset, 100u);
    ASSERT_TRUE(reading.table->listing);
    EXPECT_EQ(reading.table->listing->room, 1u);
}

TEST_F(DiscReading, ReadsTheSameTrackFromEveryContainerOfTheDisc) {
    make("split.cue", disc::Layout::split);
    make("single.cue", disc::Layout::single);
    make("cooked.cue", disc::Layout::cooked);
    // The image's own blocks: the three of zeros at its end are counted with the disc's, but for
    // the boot area's two, which are the image's whatever they hold.
    const std::uint64_t own = image.size() - 3 * block;
    struct Case {
        std::string path;
        std::string file;
        unsigned number;
        disc::TrackMode mode;
        std::uint64_t offset;
        std::uint64_t zeros_after;
    };
    const Case cases[] = {
        {"split.cue", "split (Track 02).bin", 2, disc::TrackMode::mode1_2352, 225 * sector,
         3 + 292},
        {"split.toc", "split (Track 02).bin", 2, disc::TrackMode::mode1_2352, 225 * sector,
         3 + 292},
        {"single.cue", "single.bin", 2, disc::TrackMode::mode1_2352, 525 * sector, 3 + 292},
        {"cooked.cue", (scratch / "game.iso").string(), 2, disc::TrackMode::mode1_2048, 0, 3 + 292},
        {"split (Track 02).bin", "", 0, disc::TrackMode::mode1_2352, 225 * sector, 3 + 292},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto reading = read(c.path);
        ASSERT_TRUE(reading.track);
        const disc::DataTrackPlace& track = *reading.track;
        EXPECT_EQ(track.file, c.number == 0 ? (scratch / c.path).string() : c.file);
        EXPECT_EQ(track.number, c.number);
        EXPECT_EQ(track.mode, c.mode);
        EXPECT_EQ(track.offset, c.offset);
        EXPECT_EQ(track.pregap, 225u);
        // The image's three blocks of zeros and the padding of its 8 to 4 seconds, in the file
        // or made up by the container.
        EXPECT_EQ(track.zeros_after, c.zeros_after);
        EXPECT_EQ(reading.size, own);
        EXPECT_EQ(std::string(reading.boot_area.begin(), reading.boot_area.end()),
                  image.substr(0, 4096));
        ASSERT_TRUE(reading.table);
        EXPECT_EQ(reading.table->block, 4u);
    }
}

TEST_F(DiscReading, TellsEachContainerByItsFirstBytes) {
    make("split.cue", disc::Layout::split);
    write_file(scratch / "disc.chd", "MComprHD" + std::string(100, '\0'));
    const std::pair<std::string, Container> cases[] = {
        {"game.iso", Container::image},
        {"split (Track 02).bin", Container::raw_track},
        {"split.cue", Container::cue_sheet},
        {"split.toc", Container::toc},
    };
    for (const auto& [name, container] : cases) {
        SCOPED_TRACE(name);
        disc_reading::DataTrackReader reader;
        ASSERT_TRUE(reader.open((scratch / name).string()).ok());
        EXPECT_EQ(reader.container(), container);
    }
    // A CHD is told by its first bytes and written out by chdman, which this one's are not.
    disc_reading::DataTrackReader reader;
    EXPECT_EQ(reader.open((scratch / "disc.chd").string()).failure, Failure::cannot_read);
    EXPECT_EQ(reader.container(), Container::chd);
    disc_reading::ImageReading reading;
    const auto chd = disc_reading::read_image((scratch / "disc.chd").string(), reading);
    EXPECT_EQ(chd.failure, Failure::cannot_read);
}

TEST_F(DiscReading, ReadsTheUserDataOfBlockNAsTheSystemCardCountsIt) {
    make("split.cue", disc::Layout::split);
    disc_reading::DataTrackReader reader;
    ASSERT_TRUE(reader.open((scratch / "split.cue").string()).ok());
    disc_reading::Blocks blocks;
    ASSERT_TRUE(reader.read_blocks(2, 3, blocks).ok());
    ASSERT_EQ(blocks.count(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto data = blocks.user_data(i);
        ASSERT_TRUE(data);
        EXPECT_EQ(std::string(data->begin(), data->end()), image.substr((2 + i) * block, block));
    }
    EXPECT_FALSE(blocks.user_data(3));
    // Past the track's file, no block.
    ASSERT_TRUE(reader.read_blocks(100000, 1, blocks).ok());
    EXPECT_EQ(blocks.count(), 0u);
    EXPECT_FALSE(blocks.user_data(0));
}

TEST_F(DiscReading, ReadsADataImagesBlocksExactlyOrSaysItEnded) {
    disc_reading::DataTrackReader reader;
    ASSERT_TRUE(reader.open_data_image((scratch / "game.iso").string()).ok());
    EXPECT_EQ(reader.container(), Container::image);
    EXPECT_EQ(reader.place().sectors, image.size() / block);
    std::array<std::uint8_t, block> one{};
    std::array<std::uint8_t, block> two{};
    const std::span<std::uint8_t> pieces[] = {one, two};
    ASSERT_TRUE(reader.read_image_blocks(1, pieces).ok());
    EXPECT_EQ(std::string(two.begin(), two.end()), image.substr(2 * block, block));
    const auto ended = reader.read_image_blocks(image.size() / block - 1, pieces);
    EXPECT_EQ(ended.failure, Failure::cannot_read);
    EXPECT_EQ(ended.reason.own, "it ended while it was read");
}

TEST_F(DiscReading, TellsADataImageFromATrackOfRawSectors) {
    make("split.cue", disc::Layout::split);
    disc_reading::DataTrackReader reader;
    ASSERT_TRUE(reader.open_data_image((scratch / "split (Track 02).bin").string()).ok());
    EXPECT_EQ(reader.container(), Container::raw_track);
    EXPECT_EQ(reader.place().pregap, 225u);
#if !defined(_WIN32)
    ASSERT_EQ(mkfifo((scratch / "fifo").c_str(), 0600), 0);
    disc_reading::DataTrackReader fifo;
    const auto refused = fifo.open_data_image((scratch / "fifo").string());
    EXPECT_EQ(refused.failure, Failure::cannot_read);
    EXPECT_EQ(refused.reason.own, "it is no regular file");
#endif
}

struct RefusalCase {
    const char* what;
    std::string name;
    std::string text;
    Failure failure;
    std::string subject; // in the folder
    std::string reason;
};

TEST_F(DiscReading, SaysWhyATrackCannotBeRead) {
    write_file(scratch / "short.iso", image.substr(0, 4000));
    write_file(scratch / "empty.iso", "");
    write_file(scratch / "one.bin", std::string(sector, '\0'));
    const RefusalCase cases[] = {
        {"a short image", "short.iso", "", Failure::too_short, "short.iso", "it ends early"},
        {"an empty image", "empty.iso", "", Failure::too_short, "empty.iso", "it is empty"},
        {"a sheet without a data track", "audio.cue",
         "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", Failure::cannot_read,
         "audio.cue", "it has no data track"},
        {"a sheet whose file is missing", "missing.cue",
         "FILE \"none.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n", Failure::not_found,
         "none.bin", ""},
        {"a sheet whose track holds no boot area", "one.cue",
         "FILE \"one.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n", Failure::cannot_read,
         "one.cue", "track 1 holds fewer than the 2 blocks of a boot area in its file"},
        {"a TOC of audio alone", "audio.toc", "CD_DA\nTRACK AUDIO\nFILE \"a.bin\" 0\n",
         Failure::cannot_read, "audio.toc", "it has no data track"},
        {"a TOC whose track holds no boot area", "one.toc",
         "CD_ROM\nTRACK MODE1_RAW\nDATAFILE \"one.bin\"\n", Failure::cannot_read, "one.toc",
         "track 1 holds fewer than the 2 blocks of a boot area in its file"},
        {"a sheet whose track has no Mode 1 sector", "zeros.cue",
         "FILE \"zeros.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n",
         Failure::cannot_read, "zeros.bin", "its data track holds no Mode 1 sector at byte 0"},
    };
    write_file(scratch / "zeros.bin", std::string(3 * sector, '\0'));
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.text.empty()) {
            write_file(scratch / c.name, c.text);
        }
        disc_reading::ImageReading reading;
        const auto result = disc_reading::read_image((scratch / c.name).string(), reading);
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_EQ(result.subject, (scratch / c.subject).string());
        if (!c.reason.empty()) {
            EXPECT_EQ(result.reason.own, c.reason);
        }
    }
}

TEST_F(DiscReading, LooksThroughNothingLongerThanTheLargestDisc) {
    // A file of no sectors but zeros, longer than the largest disc's data: no track, and too long
    // for an image.
    write_file(scratch / "long.iso", "");
    fs::resize_file(scratch / "long.iso", image::largest_disc_size + block);
    write_file(scratch / "longer.bin", "");
    fs::resize_file(scratch / "longer.bin", image::largest_disc_blocks * sector + sector);
    // A track that a TOC names, of one block more than the largest disc.
    write_file(scratch / "track.iso", image);
    fs::resize_file(scratch / "track.iso", (image::largest_disc_blocks + 1) * block);
    write_file(scratch / "big.toc", "CD_ROM\nTRACK MODE1\nDATAFILE \"track.iso\"\n");
    for (const auto& [name, subject] : {std::pair{"long.iso", "long.iso"},
                                        {"longer.bin", "longer.bin"},
                                        {"big.toc", "track.iso"}}) {
        SCOPED_TRACE(name);
        disc_reading::ImageReading reading;
        const auto result = disc_reading::read_image((scratch / name).string(), reading);
        EXPECT_EQ(result.failure, Failure::endless);
        EXPECT_EQ(result.subject, (scratch / subject).string());
    }
    // One block fewer is a track to read.
    fs::resize_file(scratch / "track.iso", image::largest_disc_blocks * block);
    disc_reading::ImageReading reading;
    EXPECT_TRUE(disc_reading::read_image((scratch / "big.toc").string(), reading).ok());
}

TEST_F(DiscReading, CountsTheZerosAtATracksEndDownToItsBootArea) {
    // An image of the boot area and zeros alone: every block after the boot area is counted with
    // the disc's zeros, and the image's own are its two. Of 5 blocks of zeros, and of 321, which
    // the count takes 64 at a time down to block 3, then block 2 alone.
    for (const std::size_t zeros : {std::size_t{5}, std::size_t{321}}) {
        SCOPED_TRACE(zeros);
        write_file(scratch / "game.iso", data_image(std::string(zeros * block, '\0'), 2));
        make("zeros.cue", disc::Layout::split);
        const auto reading = read("zeros.cue");
        EXPECT_EQ(reading.size, 2 * block);
        ASSERT_TRUE(reading.track);
        const auto image_reading = read("game.iso");
        EXPECT_EQ(image_reading.size, (2 + zeros) * block);
    }
}

TEST_F(DiscReading, FindsATableAreaInTheTracksLastBlock) {
    // 67 blocks: the boot area's two, then 64 read at once, then the last alone.
    std::string rom = test_bytes(65 * block, 32);
    rom.replace(64 * block + 10, 15, "QRLTABLE\1"s + std::string(6, '\0'));
    write_file(scratch / "game.iso", data_image(rom, 2));
    const auto reading = read("game.iso");
    ASSERT_TRUE(reading.table);
    EXPECT_EQ(reading.table->block, 66u);
    EXPECT_EQ(reading.table->offset, 10u);
    EXPECT_TRUE(reading.table->listing);
}

TEST_F(DiscReading, ATrackOfOneBlockEndsBeforeItsBootArea) {
    std::string sectors(2 * sector, '\0');
    const std::string data = test_bytes(block, 33);
    disc::encode_mode1_sectors(
        150, {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()},
        std::span(reinterpret_cast<std::uint8_t*>(sectors.data()), sectors.size()).subspan(sector));
    write_file(scratch / "one.bin", sectors);
    disc_reading::ImageReading reading;
    const auto result = disc_reading::read_image((scratch / "one.bin").string(), reading);
    EXPECT_EQ(result.failure, Failure::cannot_read);
    EXPECT_EQ(result.reason.own, "it ends before the data track's second block");
}

#if !defined(_WIN32)
// A stream of the largest disc's bytes is an image to read; one of a byte more is refused there,
// as end_to_end/bound_test.cpp holds.
TEST_F(DiscReading, AStreamOfTheLargestDiscsBytesIsAnImage) {
    ASSERT_EQ(mkfifo((scratch / "fifo").c_str(), 0600), 0);
    for (const std::uint64_t bytes : {image::largest_disc_size}) {
        std::thread writer([&] {
            std::ofstream out(scratch / "fifo", std::ios::binary);
            out.write(image.data(), static_cast<std::streamsize>(image.size()));
            const std::string zeros(1 << 20, '\0');
            for (std::uint64_t left = bytes - image.size(); left > 0;) {
                const auto n =
                    static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
                if (!out.write(zeros.data(), static_cast<std::streamsize>(n))) {
                    break; // the reader stopped
                }
                left -= n;
            }
        });
        disc_reading::ImageReading reading;
        const auto result = disc_reading::read_image((scratch / "fifo").string(), reading);
        writer.join();
        EXPECT_TRUE(result.ok());
        EXPECT_EQ(reading.size, bytes);
    }
}
#endif

} // namespace
