// quarlow-disc's work on real files in a fresh folder, called as its program calls it: the inputs
// judged before a byte is written, the disc's files written as one set beside the older disc's,
// which go or stay as they should, the tables and the progress told; and the streaming of a plan's
// spans through the caller's calls, on two threads, the first failure the one told.
#include "disc/sector.hpp"
#include "disc_making/disc_streaming.hpp"
#include "disc_making/older_disc.hpp"
#include "unit/disc_work.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace {

using namespace quarlow;
using namespace quarlow_test;
using namespace std::string_literals;
using disc_making::DiscRequest;
using work::Failure;
namespace fs = std::filesystem;

constexpr std::size_t block = 2048;
constexpr std::size_t sector = 2352;

std::string le32(std::uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
}

// A WAV file of CD audio of these samples.
std::string wav(const std::string& samples) {
    return "RIFF" + le32(static_cast<std::uint32_t>(36 + samples.size())) + "WAVEfmt " + le32(16) +
           "\x01\x00\x02\x00"s + le32(44100) + le32(44100 * 4) + "\x04\x00\x10\x00"s + "data" +
           le32(static_cast<std::uint32_t>(samples.size())) + samples;
}

class DiscWork : public ::testing::Test {
protected:
    DiscWork() : image(data_image(test_bytes(3 * block, 40))) {
        write_file(scratch / "game.iso", image);
        request.sheet = keep("d.cue");
        request.data = keep("game.iso");
        request.audio = {nullptr};
    }

    const char* keep(const std::string& name) {
        return words.emplace_back((scratch / name).string()).c_str();
    }
    work::Result make() {
        warnings.clear();
        return make_disc(request, warnings);
    }
    // The failure of a call that makes nothing: the folder as it was.
    void expect_refused(Failure failure, const std::string& subject, const std::string& reason) {
        const auto before = list_folder(scratch.path());
        const auto made = make();
        EXPECT_EQ(made.failure, failure);
        EXPECT_EQ(made.subject, subject);
        EXPECT_EQ(made.reason.own, reason);
        EXPECT_EQ(list_folder(scratch.path()), before);
    }

    Scratch scratch;
    std::string image;
    std::deque<std::string> words;
    DiscRequest request;
    std::vector<std::string> warnings;
};

TEST_F(DiscWork, WritesEveryFileOfTheDiscAndItsTables) {
    write_file(scratch / "song.wav", wav(test_bytes(4 * 44100 * 4, 41)));
    request.audio.push_back(keep("song.wav"));
    request.toc = true;
    request.tables = {keep("t.inc")};
    ASSERT_TRUE(make().ok()) << (warnings.empty() ? "" : warnings.front());
    EXPECT_EQ(warnings, (std::vector<std::string>{}));
    EXPECT_EQ(list_folder(scratch.path()),
              (std::vector<std::string>{"d (Track 01).bin", "d (Track 02).bin", "d (Track 03).bin",
                                        "d (Track 03).cdr", "d.cue", "d.toc", "game.iso",
                                        "song.wav", "t.inc"}));
    // Track 2's sectors hold the image's blocks after its pregap, each sound at its address.
    const std::string track = read_file(scratch / "d (Track 02).bin");
    const std::uint32_t first = 150 + 300 + 225; // 2 s before the disc, track 1, the pregap
    for (std::size_t i = 0; i < image.size() / block; ++i) {
        const auto raw =
            std::span(reinterpret_cast<const std::uint8_t*>(track.data()), track.size())
                .subspan((225 + i) * sector, sector);
        const auto data = disc::mode1_user_data(raw);
        ASSERT_TRUE(data);
        EXPECT_EQ(std::string(data->begin(), data->end()), image.substr(i * block, block));
        EXPECT_EQ(raw[12], 0x00);
        EXPECT_EQ(raw[13], (first + i) / 75 % 60 / 10 * 16 + (first + i) / 75 % 60 % 10);
    }
    EXPECT_EQ(read_file(scratch / "t.inc").substr(0, 1), ";");
    EXPECT_NE(read_file(scratch / "t.inc").find("TRACK_03_LBA = $"), std::string::npos);
}

TEST_F(DiscWork, TellsHowFarTheWritingIs) {
    struct Told : disc_making::DiscProgress {
        std::uint64_t total = 0;
        std::uint64_t bytes = 0;
        int begun = 0;
        int ended = 0;
        void writing(std::uint64_t of) override {
            total = of;
            ++begun;
        }
        void wrote(std::uint64_t more) override { bytes += more; }
        void written() override { ++ended; }
    } told;
    std::vector<std::string> found;
    work::Warnings warnings_told{[&](std::string_view text) { found.emplace_back(text); }};
    ASSERT_TRUE(disc_making::make_disc(request, told, warnings_told).ok());
    EXPECT_EQ(told.begun, 1);
    EXPECT_EQ(told.ended, 1);
    std::uint64_t files = 0;
    for (const auto& name : {"d (Track 01).bin", "d (Track 02).bin", "d.cue"}) {
        files += fs::file_size(scratch / name);
    }
    EXPECT_EQ(told.total, files);
    EXPECT_EQ(told.bytes, files);
}

TEST_F(DiscWork, RefusesADataImageThatIsNone) {
    write_file(scratch / "song.wav", wav(test_bytes(400, 42)));
    write_file(scratch / "short.iso", image.substr(0, 4000));
    write_file(scratch / "odd.iso", image + "x");
    request.data = keep("song.wav");
    expect_refused(Failure::not_data, request.data,
                   "it is a WAV file, audio, not a data image: the data image comes first, the "
                   "audio after it");
    request.data = keep("short.iso");
    expect_refused(Failure::not_data, request.data,
                   "it has 4000 bytes, fewer than the 4096 of a boot area");
    // A boot area alone is a data image, whose blocks to load are past its end.
    write_file(scratch / "boot.iso", image.substr(0, 4096));
    request.data = keep("boot.iso");
    request.sheet = keep("boot.cue");
    ASSERT_TRUE(make().ok());
    EXPECT_EQ(warnings.size(), 1u);
    request.sheet = keep("d.cue");
    request.data = keep("odd.iso");
    expect_refused(Failure::not_data, request.data,
                   "it has 10241 bytes, no whole number of 2048-byte blocks");
    request.data = keep("none.iso");
    expect_refused(Failure::not_found, request.data, "");
    // A track of raw sectors is refused, with the way out of it.
    request.data = keep("game.iso");
    ASSERT_TRUE(make().ok());
    request.sheet = keep("e.cue");
    request.data = keep("d (Track 02).bin");
    const auto made = make();
    EXPECT_EQ(made.failure, Failure::not_data);
    EXPECT_EQ(made.reason.own.rfind("it is a track of raw 2352-byte sectors", 0), 0u);
}

TEST_F(DiscWork, TakesAudioByItsContentOrItsNameAndRefusesTheRest) {
    write_file(scratch / "song.pcm", test_bytes(4 * 1000, 43));
    request.audio.push_back(keep("song.pcm"));
    ASSERT_TRUE(make().ok());
    // Raw audio of no whole number of samples; the data image's own program given as audio.
    write_file(scratch / "half.pcm", test_bytes(4 * 1000 + 2, 44));
    request.audio = {nullptr, keep("half.pcm")};
    expect_refused(Failure::not_audio, request.audio[1],
                   "it has 4002 bytes, no whole number of the 4-byte samples (16-bit stereo) that "
                   "raw CD audio is made of; where it is a program or other data, it goes on the "
                   "disc inside the data image, by quarlow (as the ROM, or with --add)");
    write_file(scratch / "game.raw", image.substr(4096, block) + "x");
    request.audio = {nullptr, keep("game.raw")};
    expect_refused(Failure::not_audio, request.audio[1],
                   "it has 2049 bytes, no whole number of the 4-byte samples (16-bit stereo) that "
                   "raw CD audio is made of; it is the program that " +
                       std::string(request.data) +
                       " holds from block 2, which its data track carries already");
    request.audio = {nullptr, request.data};
    expect_refused(Failure::not_audio, request.data,
                   "it is a data image, not audio: a disc takes its data image once, as "
                   "DATA.iso, before the audio");
    // Audio of another kind: the command that converts it names a file that is not there.
    write_file(scratch / "song.flac", "fLaC" + test_bytes(100, 45));
    write_file(scratch / "song-cd.wav", "taken");
    request.audio = {nullptr, keep("song.flac")};
    const auto made = make();
    EXPECT_EQ(made.failure, Failure::not_audio);
    EXPECT_NE(
        made.reason.own.find(" -r 44100 -b 16 -c 2 '" + (scratch / "song-cd-2.wav").string() + "'"),
        std::string::npos)
        << made.reason.own;
}

TEST_F(DiscWork, JudgesTheSheetsNameAndTheNamesItHolds) {
    request.sheet = keep("d.txt");
    expect_refused(Failure::cannot_make, request.sheet, "a CUE sheet's name ends in .cue");
#if !defined(_WIN32)
    fs::create_symlink("elsewhere.cue", scratch / "link.cue");
    request.sheet = keep("link.cue");
    expect_refused(Failure::cannot_create, request.sheet,
                   "it is a symbolic link, and a disc's files go beside its sheet: name the sheet "
                   "where the link leads, or another name");
    fs::remove(scratch / "link.cue");
    // A name that a reader refuses is warned of.
    request.sheet = keep("a\\b.cue");
    ASSERT_TRUE(make().ok());
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "a\\b.cue holds a backslash, which Mednafen refuses in a sheet's "
                            "names unless told otherwise, and chdman takes for the end of a "
                            "folder"}));
    // --strict stops at it.
    request.sheet = keep("c\\d.cue");
    request.strict = true;
    expect_refused(Failure::stopped, "", "");
#endif
}

TEST_F(DiscWork, RetiresTheOlderDiscsFilesAndKeepsAHandMadeTocs) {
    request.toc = true;
    write_file(scratch / "song.pcm", test_bytes(4 * 1000, 46));
    request.audio.push_back(keep("song.pcm"));
    ASSERT_TRUE(make().ok());
    ASSERT_TRUE(fs::exists(scratch / "d (Track 03).bin"));
    // The new disc has no third track: the older one's go with it.
    request.audio = {nullptr};
    request.toc = false;
    ASSERT_TRUE(make().ok());
    EXPECT_EQ(list_folder(scratch.path()),
              (std::vector<std::string>{"d (Track 01).bin", "d (Track 02).bin", "d.cue", "game.iso",
                                        "song.pcm"}));
    // A TOC beside it that is none this program writes for the sheet stays, with what it names.
    write_file(scratch / "d.toc", "CD_DA\nTRACK AUDIO\nFILE \"d.bin\" 0\n");
    write_file(scratch / "d.bin", "the user's audio");
    ASSERT_TRUE(make().ok());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("d.toc stays, and "), std::string::npos) << warnings[0];
    EXPECT_EQ(read_file(scratch / "d.bin"), "the user's audio");
    EXPECT_TRUE(fs::exists(scratch / "d.toc"));
}

TEST_F(DiscWork, ReadsAnOlderSheetOfUpToAMebibyte) {
    // A split disc's sheet, made as long as a sheet may be, or one byte longer, by a comment: a
    // new disc of one file takes its place, and the split files go with it where it was read.
    for (const std::size_t size : {std::size_t{1} << 20, (std::size_t{1} << 20) + 1}) {
        SCOPED_TRACE(size);
        request.layout = disc::Layout::split;
        ASSERT_TRUE(make().ok());
        const std::string sheet = read_file(scratch / "d.cue");
        write_file(scratch / "d.cue",
                   sheet + "REM " + std::string(size - sheet.size() - 5, 'x') + "\n");
        ASSERT_EQ(fs::file_size(scratch / "d.cue"), size);
        request.layout = disc::Layout::single;
        ASSERT_TRUE(make().ok());
        EXPECT_EQ(fs::exists(scratch / "d (Track 02).bin"), size > std::size_t{1} << 20)
            << (warnings.empty() ? std::string() : warnings.front());
        fs::remove(scratch / "d (Track 01).bin");
        fs::remove(scratch / "d (Track 02).bin");
    }
}

TEST_F(DiscWork, NeverWritesIntoTheDataImageThatAnOlderSheetNames) {
    request.layout = disc::Layout::cooked;
    const auto cooked = make();
    ASSERT_TRUE(cooked.ok()) << cooked.subject << ": " << cooked.reason.own;
    const std::string sheet = request.sheet;
    const std::string folder = sheet.substr(0, sheet.size() - std::string("d.cue").size());
    const auto older = disc_making::older_disc_at(folder, request.sheet, "d", {});
    ASSERT_EQ(older.images.size(), 1u);
    EXPECT_EQ(older.images[0].refusal, "the disc would go into " + std::string(request.data) +
                                           ", the data image that the older disc's sheet names");
    // Its own files are the silence of track 1, never the image.
    EXPECT_EQ(older.files, (std::vector<std::string>{folder + "d (Track 01).bin"}));
    // The new disc's files would be written into it: refused.
    write_file(scratch / "other.iso", image);
    request.data = keep("other.iso");
    request.layout = disc::Layout::split;
    fs::remove(scratch / "d (Track 01).bin");
    fs::rename(scratch / "game.iso", scratch / "d (Track 02).bin");
    write_file(scratch / "d.cue", "FILE \"d (Track 02).bin\" BINARY\nTRACK 01 MODE1/2048\nINDEX "
                                  "01 00:00:00\n");
    const auto made = make();
    EXPECT_EQ(made.failure, Failure::cannot_create);
    EXPECT_EQ(made.subject, folder + "d (Track 02).bin");
}

TEST_F(DiscWork, SaysHowToGetChdmanBeforeWritingAndRefusesAChdThatIsNoFile) {
    request.chd = keep("d.chd");
    const char* path = std::getenv("PATH");
    const std::string kept = path != nullptr ? path : "";
#if !defined(_WIN32)
    setenv("PATH", (scratch / "no programs").c_str(), 1);
    expect_refused(Failure::cannot_make, request.chd,
                   "chdman, which makes a CHD, is not on the PATH: it is in Debian's and "
                   "Ubuntu's mame-tools (apt-get install mame-tools), and comes with MAME "
                   "elsewhere");
    setenv("PATH", kept.c_str(), 1);
    ASSERT_EQ(mkfifo((scratch / "fifo.chd").c_str(), 0600), 0);
    request.chd = keep("fifo.chd");
    expect_refused(Failure::cannot_create, request.chd,
                   "it is no regular file, and chdman writes a CHD only as a file of its own, "
                   "which it removes where it fails");
#endif
}

// The calls of a stream into memory: the data image's blocks, an audio input's samples, and the
// files written, each call counted.
struct Memory {
    std::string blocks;
    std::string samples;
    std::vector<std::string> files = std::vector<std::string>(1);
    std::mutex lock;
    int reads = 0;
    int writes = 0;
    int failing_read = -1; // the read that fails, counted from 0

    disc_making::StreamCalls calls() {
        disc_making::StreamCalls made;
        made.read_blocks = [this](std::uint64_t first, std::span<std::uint8_t> sectors) {
            {
                const std::lock_guard hold(lock);
                if (reads++ == failing_read) {
                    return work::failed(Failure::cannot_read, "blocks", {});
                }
            }
            for (std::size_t i = 0; i < sectors.size() / sector; ++i) {
                std::copy_n(blocks.begin() + static_cast<std::ptrdiff_t>((first + i) * block),
                            block, sectors.begin() + static_cast<std::ptrdiff_t>(i * sector + 16));
            }
            return work::Result{};
        };
        made.read_samples = [this](std::size_t, std::uint64_t offset,
                                   std::span<std::uint8_t> into) {
            std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(offset), into.size(),
                        into.begin());
            return work::Result{};
        };
        made.write = [this](std::size_t file, std::uint64_t offset,
                            std::span<const std::uint8_t> bytes, std::uint64_t) {
            EXPECT_EQ(offset, files[file].size());
            ++writes;
            files[file].append(bytes.begin(), bytes.end());
            return work::Result{};
        };
        return made;
    }
};

TEST(DiscStreaming, WritesEachSpanInTurnTheSectorsEncodedAtTheirAddresses) {
    Memory memory;
    // More sectors than the ring holds, so that its pieces go round; blocks of the image, then
    // zero user data.
    const std::uint32_t count = 3000;
    const std::uint32_t blocks = 2900;
    memory.blocks = test_bytes(blocks * block, 47);
    memory.samples = test_bytes(16, 48);
    disc::PlannedFile file;
    file.spans = {disc::Zeros{10}, disc::Text{"text"},
                  disc::AudioSamples{0, 8, disc::SampleOrder::big_endian},
                  disc::Sectors{1000, count, 0, blocks}, disc::Zeros{3}};
    ASSERT_TRUE(disc_making::stream_disc(std::span(&file, 1), memory.calls(), "d.cue").ok());
    std::string data = memory.blocks;
    data.resize(count * block, '\0');
    std::string sectors(count * sector, '\0');
    disc::encode_mode1_sectors(1000,
                               {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()},
                               {reinterpret_cast<std::uint8_t*>(sectors.data()), sectors.size()});
    std::string swapped = memory.samples.substr(0, 8);
    for (std::size_t i = 0; i < 8; i += 2) {
        std::swap(swapped[i], swapped[i + 1]);
    }
    EXPECT_TRUE(same_bytes(memory.files[0], std::string(10, '\0') + "text" + swapped + sectors +
                                                std::string(3, '\0')));
}

TEST(DiscStreaming, StopsAtTheFirstCallThatFailsAndTellsIt) {
    for (const int failing : {0, 5, 11}) {
        SCOPED_TRACE(failing);
        Memory memory;
        memory.blocks = test_bytes(12 * disc_making::piece_sectors * block, 49);
        memory.failing_read = failing;
        disc::PlannedFile file;
        file.spans = {
            disc::Sectors{0, 12 * disc_making::piece_sectors, 0, 12 * disc_making::piece_sectors},
            disc::Text{"after"}};
        const auto streamed =
            disc_making::stream_disc(std::span(&file, 1), memory.calls(), "d.cue");
        EXPECT_EQ(streamed.failure, Failure::cannot_read);
        EXPECT_EQ(streamed.subject, "blocks");
        // Every piece before the failing one may be written, none after it, nor the text.
        EXPECT_LE(memory.files[0].size(), failing * disc_making::piece_sectors * sector);
        EXPECT_EQ(memory.files[0].find("after"), std::string::npos);
    }
}

} // namespace
