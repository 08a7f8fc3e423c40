// The opening sound and picture that the boot loader plays and shows while it loads, set from the
// call (--opening-sound, --opening-picture and the options that go with them): every byte of the
// boot area each writes, their refusals, their entries in the tables, and quarlow-info reading
// them back, of quarlow's images and of boot areas made elsewhere.
#include "end_to_end/track_fixture.hpp"
#include "sound/adpcm.hpp"
#include "sound/plain_encoder.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <span>

namespace {

using namespace quarlow_test;

// The bytes of the parameter block from the mode byte on: OPENMODE, GRPBLK (three, high byte
// first), GRPBLN, GRPADR (two, low byte first), ADPBLK (three, high byte first), ADPBLN, ADPRATE,
// then the seven reserved bytes, zero.
std::string opening_bytes(std::uint8_t mode, unsigned picture_block, unsigned picture_blocks,
                          unsigned address, unsigned sound_block, unsigned sound_blocks,
                          unsigned rate) {
    // The mask keeps the low eight bits, so a shifted value gives one byte at a time. Block 272 is
    // 0x110 and comes out as 00 01 10, high byte first, while an address of 0x1234 comes out as 34
    // 12.
    const auto byte = [](unsigned value) { return static_cast<char>(value & 0xFF); };
    // Braces make a string of this one character. The appends after it must keep the order of the
    // fields, since a byte's place in the string is its place in the parameter block.
    std::string bytes{static_cast<char>(mode)};
    bytes += {byte(picture_block >> 16), byte(picture_block >> 8), byte(picture_block)};
    bytes += byte(picture_blocks);
    bytes += {byte(address), byte(address >> 8)};
    bytes += {byte(sound_block >> 16), byte(sound_block >> 8), byte(sound_block)};
    bytes += byte(sound_blocks);
    bytes += byte(rate);
    // Mode, picture block, count, address, sound block, count and rate make 1 + 3 + 1 + 2 + 3 + 1
    // + 1 = 12 bytes, and the seven zeros bring the result to 19. The string needs its explicit
    // length here, as a literal of zero characters would end at the first. The tests that
    // overwrite or cut out these bytes rely on the 19.
    return bytes + std::string(7, '\0');
}

// The files of the tests' track: the ROM's 5 blocks (2 to 6), then a sound of 10 sectors (7 to
// 16), a picture of 5 (17 to 21), after a reservation that puts them past sector 255.
const std::vector<Added> opening_files = {
    {"voice.adp", 20000}, {"title.pic", 10000}, {"pad.bin", 100, 250}, {"late.adp", 4096}};

// The lines that begin with "warning: ".
std::vector<std::string> warning_lines_of(const std::string& output) {
    std::vector<std::string> lines;
    for (std::size_t at = output.find("warning: "); at != std::string::npos;
         at = output.find("warning: ", at + 1)) {
        // The 9 is the length of "warning: ", so the text kept starts after it and stops before
        // the line's end. For a last line without a newline, find gives npos, the count stays
        // huge, and substr cuts it at the end of the output.
        lines.push_back(output.substr(at + 9, output.find('\n', at) - at - 9));
    }
    return lines;
}

// Where voice.adp lies in the tests' track: sector 7, 20000 bytes, its last sector's rest filled.
constexpr std::size_t voice_start = 7 * block;
// Nine sectors hold 18432 bytes and the tenth takes the other 1568, which leaves 480 bytes of it
// to fill. The expected image uses that 480 as a plain number, so a new size here, or in the list
// of files, has to change it too.
constexpr std::size_t voice_bytes = 20000;

// What the chip plays of a sound's last sector past the sound's own bytes, read back through the
// chip's model as the wrapping and the clamping chips play the image's bytes from the sound's
// first: each value of the fill inside 0 to 4095, no further from the sound's last value than
// the smallest change at the step it ended on, and once the step is the lowest within 3 of it.
testing::AssertionResult holds_last_value(const std::string& image, std::size_t start,
                                          std::size_t bytes) {
    namespace sound = quarlow::sound;
    // The end of the sound's last sector, rounded up. For voice.adp, 14336 + 20000 = 34336 goes up
    // to 34816, the start of sector 17. A sound of whole sectors is already at a boundary, so the
    // end is its own last byte and the fill is empty.
    const std::size_t end = (start + bytes + block - 1) / block * block;
    // This has to come before the span below, which takes its length from end and not from the
    // image. With a shorter image the decoder would read past the string.
    if (image.size() < end) {
        return testing::AssertionFailure() << "the image ends at byte " << image.size();
    }
    const auto played = std::span(reinterpret_cast<const std::uint8_t*>(image.data()), end);
    for (const auto past : {sound::PastRange::wrap, sound::PastRange::clamp}) {
        const char* way = past == sound::PastRange::wrap ? "wrapped" : "clamped";
        // A new decoder for each way, so that the second pass starts from the chip's starting
        // state and not from where the first one stopped.
        sound::Decoder decoder(past);
        // A byte holds two nibbles and each nibble gives one value, hence twice as many values as
        // bytes, here and for the fill.
        std::vector<std::uint16_t> own(2 * bytes);
        decoder.decode(played.subspan(start, bytes), own);
        // The state and the count of times the range was left are taken between the two decodes.
        // The same decoder then goes on into the fill, as the chip would, so reading them any
        // later would mix the fill's effect into the sound's own.
        const sound::ChipState last = decoder.state();
        const std::uint64_t left = decoder.left_range();
        std::vector<std::uint16_t> fill(2 * (end - start - bytes));
        decoder.decode(played.subspan(start + bytes), fill);
        // Only what the fill adds to the count matters, since the sound itself may leave the
        // range: the tests also play arbitrary bytes. The count is needed beside the values,
        // because a clamping decoder that is pushed past 4095 stays at 4095, and its values alone
        // could look as if they held.
        if (decoder.left_range() != left) {
            return testing::AssertionFailure()
                   << way << ": the fill leaves 0 to 4095 " << decoder.left_range() - left
                   << " times, from " << last.value;
        }
        // The shift by 3 takes an eighth of the step that the sound ended on. A fill can't do
        // better than that with its first nibbles, so a fixed small bound would refuse good fills
        // after a loud ending.
        const int most = sound::steps[static_cast<std::size_t>(last.index)] >> 3;
        for (std::size_t i = 0; i < fill.size(); ++i) {
            // The values are unsigned, so the difference is taken as int before abs. With a sound
            // that ends on index 5, nibbles 0 to 4 of the fill may be off by up to the bound
            // above, and from nibble 5 on by 3 at the furthest.
            const int off = std::abs(int{fill[i]} - last.value);
            // The index falls by one a nibble: from the nibble played at index 0 on, within 3.
            if (off > most || (i >= static_cast<std::size_t>(last.index) && off > 3)) {
                // The message gives the way, the nibble and the state that the sound ended in,
                // which together are enough to replay the failure by hand.
                return testing::AssertionFailure()
                       << way << ": value " << fill[i] << " at nibble " << i << " of the fill, "
                       << "and the sound ends at " << last.value << ", index " << last.index;
            }
        }
    }
    return testing::AssertionSuccess();
}

// The fixture writes the four files of opening_files before each test and keeps their bytes, so
// that the image a call should make can be put together without the tool. A test passes its
// options through call, runs the tool, and compares out.iso with expected. Some tests add files of
// their own beside these and build the call themselves.
class Openings : public Tracks {
protected:
    // The base class is constructed before the member contents, so what Tracks sets up is there by
    // the time write_added runs.
    Openings() : contents(write_added(opening_files)) {}

    // The image the call makes: the track of the files, and the opening's bytes in its boot area;
    // where voice.adp is the sound, its last sector's rest as made (which holds_last_value
    // judges).
    std::string expected(const std::string& opening, const std::string& made = {}) const {
        // The track is first built as it would be with no opening, and the opening is then laid
        // over it. A byte that an opening option changes anywhere else in the image therefore
        // shows up as a difference.
        std::string image = expected_track(rom, std::nullopt, opening_files, contents);
        // The second sector starts at 2048 and the mode byte is its byte 13. The string replaces
        // as many bytes as it has, so the image keeps its length; 19 bytes reach byte 31 of that
        // sector.
        image.replace(2048 + 13, opening.size(), opening);
        // An empty string stands for an image without a filled sound, whose padding is then
        // compared like the other bytes. Otherwise the 480 bytes after voice.adp are copied from
        // the image under test, so the comparison can't fail there and holds_last_value has to be
        // called as well.
        if (!made.empty()) {
            const std::size_t fill = voice_start + voice_bytes;
            image.replace(fill, 480, made.substr(fill, 480));
        }
        return image;
    }

    // The options follow the words that place the four files, so the sector numbers are the same
    // in each call made this way, whatever the opening is.
    static std::vector<std::string> call(const std::vector<std::string>& options) {
        std::vector<std::string> words = placing(opening_files, std::nullopt);
        words.insert(words.end(), options.begin(), options.end());
        return call_of(words);
    }

    // The bytes of each file, in the order of opening_files, which is how expected_track matches
    // the two.
    const std::vector<std::string> contents;
};

// One successful call. The voice flag must be set just where voice.adp is the sound: without it
// the filled sector would be compared with plain padding, and with it on another case the padding
// after voice.adp would go unjudged or be held to the rule of a fill.
struct FieldCase {
    const char* what;
    std::vector<std::string> options;
    std::string opening; // the bytes from the mode byte on
    bool voice = false;  // whether voice.adp is the sound, its last sector filled
};

// In the mode byte, the cases have 0x01 for a picture, 0x02 for a sound and 0x80 for a sound
// repeated. Without a sound 0x40 stays, so a picture alone gives 0x41, and both with a repeat give
// 0x83. GRPBLN counts the tiles alone: title.pic has 5 sectors, the first two are the palettes and
// the background attribute table, and 3 are left.
TEST_F(Openings, WriteEveryFieldOfTheBootAreaThatEachOptionNames) {
    // voice.adp at 7, 10 sectors; title.pic at 17, 5 sectors; late.adp at 272, 2 sectors.
    const FieldCase cases[] = {
        {"no opening: the mode byte and zeros, as ever", {}, opening_bytes(0x40, 0, 0, 0, 0, 0, 0)},
        {"a sound at the default rate, played once",
         {"--opening-sound", "voice.adp"},
         opening_bytes(0x02, 0, 0, 0, 7, 10, 14),
         true},
        {"a sound at rate 0, again and again",
         {"--opening-sound", "voice.adp", "--opening-rate", "0", "--opening-repeat"},
         opening_bytes(0x82, 0, 0, 0, 7, 10, 0),
         true},
        {"a sound past sector 255, at rate 15, named by another path",
         {"--opening-sound=./late.adp", "--opening-rate=15"},
         opening_bytes(0x02, 0, 0, 0, 272, 2, 15)},
        {"a picture: the sound's bits as they were",
         {"--opening-picture", "title.pic", "--opening-picture-address", "1234"},
         opening_bytes(0x41, 17, 3, 0x1234, 0, 0, 0)},
        {"a picture's address with 0x, in either case",
         {"--opening-picture", "title.pic", "--opening-picture-address", "0XaBc"},
         opening_bytes(0x41, 17, 3, 0x0ABC, 0, 0, 0)},
        {"a picture's address with $, the highest",
         {"--opening-picture", "title.pic", "--opening-picture-address", "$FFFF"},
         opening_bytes(0x41, 17, 3, 0xFFFF, 0, 0, 0)},
        {"both, the sound again and again",
         {"--opening-picture", "title.pic", "--opening-picture-address", "4000", "--opening-sound",
          "voice.adp", "--opening-rate", "12", "--opening-repeat"},
         opening_bytes(0x83, 17, 3, 0x4000, 7, 10, 12),
         true},
        {"both, the sound once",
         {"--opening-sound", "voice.adp", "--opening-picture", "title.pic",
          "--opening-picture-address", "0x800"},
         opening_bytes(0x03, 17, 3, 0x0800, 7, 10, 14),
         true},
    };
    // The cases run one after another in the same folder with the same files, and only the options
    // differ. The trace adds the case's description to a failure inside the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = run(call(c.options));
        EXPECT_EQ(result.status, 0) << result.errors;
        // A call that succeeds must also be silent on standard error, so a stray warning fails the
        // case even when the image is right.
        EXPECT_EQ(result.errors, "");
        const std::string made = read_file(scratch / "out.iso");
        // The made image is handed to expected only where the sector was filled. In the other
        // cases an empty string keeps the padding after voice.adp under comparison, which shows
        // that a file that isn't the sound stays unfilled.
        EXPECT_TRUE(same_bytes(made, expected(c.opening, c.voice ? made : std::string())));
        if (c.voice) {
            // The one check of the 480 fill bytes, which the comparison above took from the image
            // itself.
            EXPECT_TRUE(holds_last_value(made, voice_start, voice_bytes));
        }
        // Without this, a run that reported success and wrote nothing would leave the last case's
        // image to be read as its own.
        fs::remove(scratch / "out.iso");
    }
}

// The ROM ends at block 6, so the files added lie at 7 (1 sector), 8 to 39 (32), 40 to 42 (3) and
// 43 to 77 (35). Those starts are the block numbers in the cases, and a change to a size or to the
// order of the files moves the ones after it.
TEST_F(Openings, TakeTheCountsTheBootLoaderTakesAtTheirLimits) {
    // A sound of 1 and of 32 sectors; a picture of 3 (1 of tiles) and of 35 (33 of tiles).
    write_file(scratch / "short.adp", "x");
    write_file(scratch / "long.adp", test_bytes(32 * block, 90));
    // One byte past two sectors is the shortest picture that passes: it takes a third sector,
    // which counts as its one sector of tiles.
    write_file(scratch / "small.pic", test_bytes(2 * block + 1, 91));
    write_file(scratch / "large.pic", test_bytes(35 * block, 92));
    // Each call adds the four files, even though its opening names one. That keeps the block
    // numbers the same from case to case.
    const std::vector<std::string> added = {"--add", "short.adp", "--add", "long.adp",
                                            "--add", "small.pic", "--add", "large.pic"};
    // The info text is looked for as a part of the report, so a case may give only the lines that
    // matter to it. Where it gives several, they must follow each other without a line between.
    struct Limit {
        std::vector<std::string> options;
        std::string opening;
        std::string info; // quarlow-info's lines of it, a count of 1 in the singular
    };
    // The length of the one-sector sound follows from its rate: code 14 gives 32000 / (16 - 14) =
    // 16000 values a second, and 2048 bytes hold 4096 values, which last 0.256 seconds.
    const Limit limits[] = {
        {{"--opening-sound", "short.adp"},
         opening_bytes(0x02, 0, 0, 0, 7, 1, 14),
         "ADPCM         1 block from block 7 at rate 14, played once\n"
         "  length      2048 bytes, 0.256 seconds at 16000 Hz\n"
         "bytes 14-31   in use:\n"
         "  picture     block 0, 0 blocks, to video memory address 0x0000\n"
         "  sound       block 7, 1 block, sampling rate 14\n"},
        {{"--opening-sound", "long.adp"},
         opening_bytes(0x02, 0, 0, 0, 8, 32, 14),
         "  sound       block 8, 32 blocks, sampling rate 14\n"},
        {{"--opening-picture", "small.pic", "--opening-picture-address", "400"},
         opening_bytes(0x41, 40, 1, 0x400, 0, 0, 0),
         "then 1 block to video memory $0400\n"
         "bytes 14-31   in use:\n"
         "  picture     block 40, 1 block, to video memory address 0x0400\n"
         "  sound       block 0, 0 blocks, sampling rate 0\n"},
        {{"--opening-picture", "large.pic", "--opening-picture-address", "400"},
         opening_bytes(0x41, 43, 33, 0x400, 0, 0, 0),
         "  picture     block 43, 33 blocks, to video memory address 0x0400\n"},
    };
    for (const auto& limit : limits) {
        SCOPED_TRACE(limit.options.front() + " " + limit.options[1]);
        std::vector<std::string> options = added;
        options.insert(options.end(), limit.options.begin(), limit.options.end());
        // An assertion that ends the test, because out.iso is not removed between these cases and
        // a failed call would leave the last one's image to be read.
        ASSERT_EQ(run(call_of(options)).status, 0);
        // Only the 19 bytes from the mode byte on are compared here; other tests compare whole
        // images.
        EXPECT_EQ(read_file(scratch / "out.iso").substr(2048 + 13, 19), limit.opening);
        const auto info = run_info_tool(scratch.path(), {"out.iso"});
        // The report is read from the image that was just made, so the writer and the reader are
        // held to the same limits and the same block numbers.
        EXPECT_NE(info.output.find(limit.info), std::string::npos) << info.output;
    }
}

// ADPCM as quarlow-adpcm makes it: a sine near full scale through the plain encoder.
std::string sine_adpcm(std::size_t bytes) {
    namespace sound = quarlow::sound;
    // One target for each nibble, and two nibbles for each byte asked for.
    std::vector<sound::Target> targets(2 * bytes);
    for (std::size_t i = 0; i < targets.size(); ++i) {
        // The sine swings 2000 around the middle, 2048, so its targets lie between 48 and 4048,
        // inside the range of 0 to 4095. At 16000 values a second, 440 Hz takes about 36 values
        // for one turn.
        targets[i] = sound::target_of(
            2048 + 2000 * std::sin(2 * 3.14159265358979 * 440 * static_cast<double>(i) / 16000));
    }
    // The encoder gives one nibble in each byte of this buffer. They are packed two to a byte only
    // afterwards, so the buffer is as long as the targets.
    std::vector<std::uint8_t> nibbles(targets.size());
    sound::PlainEncoder().encode(targets, nibbles);
    // The string gets its full length first, because pack_nibbles writes through a span over its
    // storage and can't make it longer.
    std::string adpcm(bytes, '\0');
    sound::pack_nibbles(nibbles, std::span(reinterpret_cast<std::uint8_t*>(adpcm.data()), bytes));
    return adpcm;
}

// The expected count of sectors is separate from the reservation: a sound of 511 bytes with 3
// sectors reserved still has to play 1.
struct FillCase {
    const char* what;
    std::string sound;
    std::optional<unsigned> reserve;
    unsigned sectors; // ADPBLN
};

// The 4092 comes from 511 bytes being 1022 nibbles: 2 for each adds 2044 to the 2048 that the chip
// starts at. Such a sound ends just under the top, where a fill that goes on climbing leaves the
// range within a few nibbles.
TEST_F(Openings, FillTheRestOfTheSoundsLastSectorWithADPCMThatHoldsItsLastValue) {
    // The boot loader plays the sound's sectors whole. Zeros after the sound would take the value
    // up by 2 a nibble at the lowest step, to 4095 and past it: 511 zero bytes end at 4092.
    const FillCase cases[] = {
        {"a sound that ends near the top of the range", std::string(511, '\0'), std::nullopt, 1},
        {"a sine as quarlow-adpcm makes it, 5517 bytes", sine_adpcm(5517), std::nullopt, 3},
        {"a sound of one byte", std::string(1, '\x77'), std::nullopt, 1},
        {"a sound one byte short of 2 sectors", test_bytes(2 * block - 1, 96), std::nullopt, 2},
        {"a sound in a reservation: its own last sector filled, the rest zero",
         std::string(511, '\0'), 3, 1},
        {"a sound of whole sectors: nothing to fill", sine_adpcm(2 * block), std::nullopt, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The file after the sound is there to catch a fill that runs on past the sector. Its
        // bytes and its padding are part of the comparison.
        const std::vector<Added> added = {{"sound.adp", c.sound.size(), c.reserve},
                                          {"after.bin", 1000}};
        // In the same order as the list above, as expected_track takes the two together.
        const std::vector<std::string> contents = {c.sound, test_bytes(1000, 97)};
        write_file(scratch / "sound.adp", contents[0]);
        write_file(scratch / "after.bin", contents[1]);
        std::vector<std::string> words = placing(added, std::nullopt);
        words.insert(words.end(), {"--opening-sound", "sound.adp"});
        const auto result = run(call_of(words));
        // Ends the test on a failed call, since there may then be no image for the steps below to
        // read.
        ASSERT_EQ(result.status, 0) << result.errors;
        EXPECT_EQ(result.errors, "");
        const std::string made = read_file(scratch / "out.iso");
        // Every byte as it was but the rest of the sound's last sector; the sound's own bytes,
        // the reservation's zeros and the next file's padding untouched.
        std::string image = expected_track(rom, std::nullopt, added, contents);
        // The sound is the first file after the ROM's blocks 2 to 6, so it starts at block 7 in
        // each case. The rate is 14, the default, as the call names none.
        image.replace(2048 + 13, 19, opening_bytes(0x02, 0, 0, 0, 7, c.sectors, 14));
        // voice_start serves for sound.adp too, because it is the first file added here just as
        // voice.adp is in the fixture's list.
        const std::size_t fill = voice_start + c.sound.size();
        // The outer remainder turns a full block into 0. For 5517 bytes, 5517 % 2048 is 1421 and
        // the rest is 627; for 4096 bytes the inner difference is 2048, which would be a whole
        // sector of the next file without it.
        const std::size_t rest = (block - c.sound.size() % block) % block;
        // The fill is copied from the image under test so that the comparison judges the bytes
        // around it. With a rest of 0 this changes nothing, and the image must then match in full.
        image.replace(fill, rest, made.substr(fill, rest));
        EXPECT_TRUE(same_bytes(made, image));
        // Judges the bytes that were copied above. For the sound of whole sectors the fill is
        // empty, and the call only confirms that the image is long enough.
        EXPECT_TRUE(holds_last_value(made, voice_start, c.sound.size()));
        if (rest > 0) {
            // Shows that a fill was written in place of the usual zero padding. For the sound one
            // byte short of 2 sectors the rest is a single byte, and that one must not be zero
            // either.
            EXPECT_NE(made.substr(fill, rest), std::string(rest, '\0'));
        }
        // Removes the image so that the next case can't be judged by it.
        fs::remove(scratch / "out.iso");
    }
}

// The texts are compared with what expect_failure finds after a run that must fail: the message is
// what the tool prints for the user, and the reason is the line that names the file or option at
// fault.
struct ErrorCase {
    const char* what;
    std::vector<std::string> arguments;
    std::string message; // after the title
    std::string reason;  // on standard error
};

// These calls are well formed, and what is refused is the file that the opening names. Their
// message is therefore a line about that file, where the calls of the next test get the usage
// text.
TEST_F(Openings, RefuseWhatTheBootLoaderCannotTakeAndWriteNothing) {
    write_file(scratch / "empty.adp", "");
    // One byte over 32 sectors makes a sound of 33, the first count refused. The pictures do the
    // same at both ends: 2 full sectors leave no tiles, and one byte over 35 sectors makes 36.
    write_file(scratch / "long.adp", test_bytes(32 * block + 1, 93));
    write_file(scratch / "short.pic", test_bytes(2 * block, 94));
    write_file(scratch / "large.pic", test_bytes(35 * block + 1, 95));
    // This file exists but no call adds it, which keeps its refusal apart from that of none.adp, a
    // name that is not in the folder at all.
    write_file(scratch / "other.adp", "x");
    // The files at fault are added in each call made here, along with voice.adp, which is fine.
    // Adding them is no error in itself: the refusal has to come from the opening option.
    const auto with = [](std::vector<std::string> options) {
        std::vector<std::string> words = {"--add", "empty.adp", "--add", "long.adp",
                                          "--add", "short.pic", "--add", "large.pic",
                                          "--add", "voice.adp"};
        words.insert(words.end(), options.begin(), options.end());
        return call_of(words);
    };
    // A valid address for the picture cases, which would otherwise be refused for the missing
    // address before the picture's size or place came into question.
    const std::string address[] = {"--opening-picture-address", "400"};
    const ErrorCase cases[] = {
        {"an empty sound", with({"--opening-sound", "empty.adp"}),
         "can't play empty.adp as the opening sound\n",
         "quarlow: empty.adp: it is empty, and the boot loader plays 1 to 32 sectors\n"},
        {"a sound of 33 sectors", with({"--opening-sound", "long.adp"}),
         "can't play long.adp as the opening sound\n",
         "quarlow: long.adp: its 33 sectors are more than the 32 that the boot loader plays\n"},
        {"a picture of 2 sectors", with({"--opening-picture", "short.pic", address[0], address[1]}),
         "can't show short.pic as the opening picture\n",
         "quarlow: short.pic: its 2 sectors are fewer than the 3 it takes: the palettes, the "
         "background attribute table, then 1 to 33 of tiles\n"},
        {"a picture of 36 sectors",
         with({"--opening-picture", "large.pic", address[0], address[1]}),
         "can't show large.pic as the opening picture\n",
         "quarlow: large.pic: its 36 sectors are more than the 35 that the boot loader reads: the "
         "palettes, the background attribute table, then 1 to 33 of tiles\n"},
        {"a sound not on the track", with({"--opening-sound", "other.adp"}),
         "can't play other.adp as the opening sound\n",
         "quarlow: other.adp: it is not a file added with --add\n"},
        {"a picture not on the track", with({"--opening-picture", "other.adp", address[0], "0"}),
         "can't show other.adp as the opening picture\n",
         "quarlow: other.adp: it is not a file added with --add\n"},
        {"the ROM as the sound", with({"--opening-sound", "./rom.raw"}),
         "can't play ./rom.raw as the opening sound\n",
         "quarlow: ./rom.raw: it is the ROM, which the boot loader loads as the program; the "
         "opening takes a file added with --add\n"},
        {"no such file", with({"--opening-sound", "none.adp"}), "none.adp not found\n",
         "quarlow: none.adp: No such file or directory\n"},
        {"one file as both",
         with({"--opening-sound", "voice.adp", "--opening-picture", "voice.adp", address[0],
               address[1]}),
         "can't show voice.adp as the opening picture\n",
         "quarlow: voice.adp: it is the opening sound too, which the boot loader would play of "
         "the picture's sectors\n"},
        {"no file added at all", call_of({"--opening-sound", "voice.adp"}),
         "can't play voice.adp as the opening sound\n",
         "quarlow: voice.adp: it is not a file added with --add\n"},
        {"the tables alone, as the image",
         {"--reserve", "5", "--add", "long.adp", "--opening-sound", "long.adp", "--table", "t.inc"},
         "can't play long.adp as the opening sound\n",
         "quarlow: long.adp: its 33 sectors are more than the 32 that the boot loader plays\n"},
    };
    // Taken once the input files are written and before the first refused call, so anything that a
    // call leaves behind, an image or a table, makes the lists differ.
    const std::vector<std::string> before = list_folder(scratch.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expect_failure(run_tool(scratch.path(), c.arguments), c.message, c.reason);
        // Compared after each call and not once at the end, so that the trace names the case that
        // left a file.
        EXPECT_EQ(list_folder(scratch.path()), before);
    }
}

// Here the options themselves are at fault: a value that can't be read, an option without the one
// it goes with, a value too many or too few, or an option in the wrong place. The usage text is
// expected for each of them, and the reason names the option.
TEST_F(Openings, RefuseACallTheyCannotRun) {
    // Only the fixture's own files are added, both fit for an opening, so the fault in a case lies
    // in its options alone.
    const auto with = [](std::vector<std::string> options) {
        std::vector<std::string> words = {"--add", "voice.adp", "--add", "title.pic"};
        words.insert(words.end(), options.begin(), options.end());
        return call_of(words);
    };
    // The part of the reason that the rate cases share; the option and the quoted value go before
    // it. By its formula code 0 gives 2000 samples a second, 12 gives 8000 and 15 gives 32000, and
    // 16 would divide by zero.
    const std::string rate_reason =
        " is no rate code: the chip's are 0 to 15, for 32000 / (16 - N) samples a second\n";
    // Shared in the same way by the address cases. The digits are counted without their prefix, so
    // 0x alone has none, and 10000 has one too many.
    const std::string address_reason =
        " is no address in video memory: 1 to 4 hexadecimal digits, 0 to FFFF\n";
    const ErrorCase cases[] = {
        {"a rate past 15", with({"--opening-sound", "voice.adp", "--opening-rate", "16"}),
         usage_text, "quarlow: --opening-rate: '16'" + rate_reason},
        {"a rate that is no number", with({"--opening-sound", "voice.adp", "--opening-rate=-1"}),
         usage_text, "quarlow: --opening-rate: '-1'" + rate_reason},
        {"an empty rate", with({"--opening-sound", "voice.adp", "--opening-rate="}), usage_text,
         "quarlow: --opening-rate: ''" + rate_reason},
        {"an address of five digits",
         with({"--opening-picture", "title.pic", "--opening-picture-address", "10000"}), usage_text,
         "quarlow: --opening-picture-address: '10000'" + address_reason},
        {"an address of its prefix alone",
         with({"--opening-picture", "title.pic", "--opening-picture-address", "0x"}), usage_text,
         "quarlow: --opening-picture-address: '0x'" + address_reason},
        {"an address with a letter past F",
         with({"--opening-picture", "title.pic", "--opening-picture-address", "12G4"}), usage_text,
         "quarlow: --opening-picture-address: '12G4'" + address_reason},
        {"a rate without a sound", with({"--opening-rate", "12"}), usage_text,
         "quarlow: --opening-rate: it goes with --opening-sound FILE, which the call lacks\n"},
        {"a repeat without a sound", with({"--opening-repeat"}), usage_text,
         "quarlow: --opening-repeat: it goes with --opening-sound FILE, which the call lacks\n"},
        {"an address without a picture", with({"--opening-picture-address", "400"}), usage_text,
         "quarlow: --opening-picture-address: it goes with --opening-picture FILE, which the call "
         "lacks\n"},
        {"a picture without its address", with({"--opening-picture", "title.pic"}), usage_text,
         "quarlow: --opening-picture: the picture's tiles need their address in video memory, "
         "--opening-picture-address HEX\n"},
        {"a repeat with a value", with({"--opening-sound", "voice.adp", "--opening-repeat=yes"}),
         usage_text, "quarlow: --opening-repeat=yes: the option takes no value\n"},
        {"a sound without its file",
         {"--opening-sound"},
         usage_text,
         "quarlow: --opening-sound: the option needs a file\n"},
        {"an option after the eleven arguments",
         [] {
             // call_of puts its words before the eleven arguments, so an option in the wrong place
             // has to be pushed on after the call is complete. The lambda is called on the spot to
             // give the case its finished list.
             auto words = call_of({"--add", "voice.adp"});
             words.push_back("--opening-sound=voice.adp");
             return words;
         }(),
         usage_text,
         "quarlow: --opening-sound=voice.adp: options come before the eleven arguments\n"},
    };
    // The fixture's files are the starting point here, as the test writes none of its own; a
    // refused command line must leave the folder just so.
    const std::vector<std::string> before = list_folder(scratch.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expect_failure(run_tool(scratch.path(), c.arguments), c.message, c.reason);
        EXPECT_EQ(list_folder(scratch.path()), before);
    }
}

// The numbers follow from the track: the ROM at 2 to 6, the sound at 7 to 16, the picture at 17 to
// 21, and pad.bin at 22 with 250 sectors reserved, so late.adp starts at 272, or $110. With its 2
// sectors the track has 274, or $112.
TEST_F(Openings, AreInTheTablesBesideTheFilesTheyAre) {
    // One call writes the three kinds of table, so they describe the same track and the same
    // opening.
    const std::vector<std::string> options = {"--opening-sound",
                                              "voice.adp",
                                              "--opening-rate",
                                              "12",
                                              "--opening-repeat",
                                              "--opening-picture",
                                              "title.pic",
                                              "--opening-picture-address",
                                              "1000",
                                              "--table",
                                              "t.inc",
                                              "--table",
                                              "t.h",
                                              "--table",
                                              "t.json"};
    ASSERT_EQ(run(call(options)).status, 0);
    // The lines for the files are kept apart from those for the opening because a later call, with
    // another opening, must give the same ones. PAD_SECTORS is 1, the file's own sector and not
    // the 250 reserved; the reservation shows only in where LATE starts.
    const std::string files_inc = "ROM_SECTOR = $2\nROM_SECTORS = $5\nROM_BYTES = $2710\n"
                                  "VOICE_SECTOR = $7\nVOICE_SECTORS = $A\nVOICE_BYTES = $4E20\n"
                                  "VOICE_INDEX = $0\n"
                                  "TITLE_SECTOR = $11\nTITLE_SECTORS = $5\nTITLE_BYTES = $2710\n"
                                  "TITLE_INDEX = $1\n"
                                  "PAD_SECTOR = $16\nPAD_SECTORS = $1\nPAD_BYTES = $64\n"
                                  "PAD_INDEX = $2\n"
                                  "LATE_SECTOR = $110\nLATE_SECTORS = $2\nLATE_BYTES = $1000\n"
                                  "LATE_INDEX = $3\n"
                                  "TRACK_SECTORS = $112\n";
    // The whole file is compared, which also fixes the order: the opening's lines come after
    // TRACK_SECTORS. The address was given as 1000 without a prefix and is read as hexadecimal.
    EXPECT_EQ(read_file(scratch / "t.inc"),
              "; The files of the data track, by quarlow: sectors of 2048 bytes from the track's "
              "start.\n" +
                  files_inc + "OPENING_SOUND_RATE = $C\nOPENING_PICTURE_ADDRESS = $1000\n");
    const std::string h = read_file(scratch / "t.h");
    // The header has the same values in decimal: 274 sectors, rate 12, and address 4096 for $1000.
    EXPECT_NE(h.find("#define TRACK_SECTORS 274\n#define OPENING_SOUND_RATE 12\n#define "
                     "OPENING_PICTURE_ADDRESS 4096\n"),
              std::string::npos)
        << h;
    const Json json = Json::parse(read_file(scratch / "t.json"));
    // Parsed on both sides, so line breaks and spaces in the expected text make no difference.
    EXPECT_EQ(json["opening"], Json::parse(R"({"sound": {"name": "VOICE", "rate": 12,
        "repeated": true}, "picture": {"name": "TITLE", "address": 4096}})"));
    EXPECT_EQ(json["track_sectors"], 274);

    // The sound alone gives its rate alone, and so do the tables written alone, before the
    // program is built; the JSON's picture is null.
    ASSERT_EQ(
        run(call({"--opening-sound", "voice.adp", "--table", "u.inc", "--table", "u.json"})).status,
        0);
    // The first line, the table's heading comment, is cut off before the comparison. The rate is
    // $E, the default 14, and there is no line for a picture's address.
    EXPECT_EQ(read_file(scratch / "u.inc").substr(read_file(scratch / "u.inc").find('\n') + 1),
              files_inc + "OPENING_SOUND_RATE = $E\n");
    EXPECT_EQ(Json::parse(read_file(scratch / "u.json"))["opening"],
              Json::parse(R"({"sound": {"name": "VOICE", "rate": 14, "repeated": false},
                  "picture": null})"));
    // With no program built yet, the reservation of 5 sectors takes the ROM's place, so the added
    // files lie at the same sectors as in the full calls.
    std::vector<std::string> alone = {"--reserve", "5"};
    const auto placed = placing(opening_files, std::nullopt);
    alone.insert(alone.end(), placed.begin(), placed.end());
    alone.insert(alone.end(), {"--opening-sound", "voice.adp", "--table", "v.inc"});
    ASSERT_EQ(run(alone).status, 0);
    const std::string v = read_file(scratch / "v.inc");
    // ROM_BYTES is $2800 here, the 5 reserved sectors of 2048 bytes, where the table of the built
    // ROM has $2710 for its 10000 bytes.
    EXPECT_NE(v.find("ROM_SECTORS = $5\nROM_BYTES = $2800\n"), std::string::npos) << v;
    // Being at the very end shows that no line for a picture follows the rate.
    EXPECT_TRUE(v.ends_with("TRACK_SECTORS = $112\nOPENING_SOUND_RATE = $E\n")) << v;
    // Without them, the JSON has no "opening".
    ASSERT_EQ(run(call({"--table", "w.json"})).status, 0);
    EXPECT_FALSE(Json::parse(read_file(scratch / "w.json")).contains("opening"));
}

// The image is read twice, without a table and with one. The table area can only say which entry a
// file is, while the JSON table gives its path and its symbol, so the same blocks are expected in
// two wordings.
TEST_F(Openings, AreReadBackByQuarlowInfoWithTheFilesTheyAre) {
    // The ROM carries a table area, which lists the added files; the JSON table names them.
    write_file(scratch / "game.raw", rom_with_area(10000, 72));
    // game.raw is both the file that holds the table area and the program of the call, which is
    // why its name is given to --table-in and to call_of.
    std::vector<std::string> words = placing(opening_files, std::nullopt);
    words.insert(words.end(), {"--opening-sound", "voice.adp", "--opening-rate", "13",
                               "--opening-picture", "title.pic", "--opening-picture-address",
                               "1000", "--table-in", "game.raw", "--table", "t.json"});
    ASSERT_EQ(run(call_of(words, "game.raw")).status, 0);
    // Shared by both reports. It shows how the picture's 5 blocks are split: the palettes at 17,
    // the block for $0000 at 18, and the 3 of tiles from 19 on.
    const std::string loads =
        "graphics      palettes from block 17, block 18 to video memory $0000, then 3 blocks to "
        "video memory $1000\n";
    // Entries count from 1 in the order the files were added, so the sound is file 1 and the
    // picture file 2. The length is that of the whole sectors, 20480 bytes or 40960 values, and at
    // rate 13, 32000 / 3 a second, they last 3.84 seconds.
    const std::string by_area = loads +
                                "  file        file 2 of the table area, sectors 17 to 21: all of "
                                "it\n"
                                "ADPCM         10 blocks from block 7 at rate 13, played once\n"
                                "  length      20480 bytes, 3.840 seconds at 10666.67 Hz\n"
                                "  file        file 1 of the table area, sectors 7 to 16: all of "
                                "it\n";
    const std::string by_table = loads +
                                 "  file        title.pic (TITLE), sectors 17 to 21: all of it\n"
                                 "ADPCM         10 blocks from block 7 at rate 13, played once\n"
                                 "  length      20480 bytes, 3.840 seconds at 10666.67 Hz\n"
                                 "  file        voice.adp (VOICE), sectors 7 to 16: all of it\n";
    const auto info = run_info_tool(scratch.path(), {"out.iso"});
    EXPECT_EQ(info.status, 0);
    EXPECT_NE(info.output.find(by_area), std::string::npos) << info.output;
    // An opening that quarlow wrote itself must be read back without a warning.
    EXPECT_EQ(warning_lines_of(info.output), std::vector<std::string>{});
    EXPECT_NE(info.output.find("no quarlow command rebuilds this image: it has an opening picture "
                               "or sound, which quarlow takes only from a file added with --add, "
                               "and rom.raw is one file.\n"),
              std::string::npos)
        << info.output;
    const auto named = run_info_tool(scratch.path(), {"--table", "t.json", "out.iso"});
    EXPECT_EQ(named.status, 0);
    EXPECT_NE(named.output.find(by_table), std::string::npos) << named.output;
    // A disc of it reads the same.
    ASSERT_EQ(run_disc_tool(scratch.path(), {"d.cue", "out.iso"}).status, 0);
    EXPECT_NE(run_info_tool(scratch.path(), {"--table", "t.json", "d.cue"}).output.find(by_table),
              std::string::npos);

    const Json json = Json::parse(
        run_info_tool(scratch.path(), {"--json", "--table", "t.json", "out.iso"}).output);
    // A copy, so that the two fractions can be checked with a tolerance and then erased. 32000 / 3
    // has no exact value in binary, and the rest of the object can be compared exactly once they
    // are gone.
    Json adpcm = json["opening_adpcm"];
    EXPECT_NEAR(adpcm["sample_rate"].get<double>(), 32000.0 / 3, 1e-9);
    EXPECT_NEAR(adpcm["seconds"].get<double>(), 3.84, 1e-9);
    adpcm.erase("sample_rate");
    adpcm.erase("seconds");
    EXPECT_EQ(adpcm, Json::parse(R"({"block": 7, "blocks": 10, "rate": 13, "played": true,
        "repeated": false, "bytes": 20480, "file": {"path": "voice.adp", "symbol": "VOICE",
        "entry": null, "sector": 7, "sectors": 10, "covers": "all"}})"));
    // The count is 3, for the tiles alone, yet the file's 5 sectors are covered in full, since the
    // two blocks before the tiles belong to the picture as well.
    EXPECT_EQ(json["opening_graphics"], Json::parse(R"({"palettes_block": 17, "blocks": 3,
        "address": 4096, "file": {"path": "title.pic", "symbol": "TITLE", "entry": null,
        "sector": 17, "sectors": 5, "covers": "all"}})"));
    EXPECT_EQ(json["table_file"], "t.json");
    // Without --table the path and the symbol are null and the entry has its number; with it,
    // above, it is the other way round.
    const Json by_entry = Json::parse(run_info_tool(scratch.path(), {"--json", "out.iso"}).output);
    EXPECT_EQ(by_entry["opening_adpcm"]["file"],
              Json::parse(R"({"path": null, "symbol": null, "entry": 1, "sector": 7,
                  "sectors": 10, "covers": "all"})"));
    EXPECT_EQ(by_entry["table_file"], nullptr);
}

// The lines are searched for one by one, while the warnings must be the complete list in its
// order. The optional file tells three things apart: left out, it is not checked; a null Json
// means that the report must have null there; an object must match in full.
struct ElsewhereCase {
    const char* what;
    std::string opening;                           // the bytes from the mode byte on
    std::vector<std::string> lines;                // of the text, each there
    std::vector<std::string> warnings;             // all of them
    std::optional<Json> adpcm_file = std::nullopt; // the JSON's, where the case says
};

// Blocks are counted inclusively. A sound of 32 from block 7 ends at 38, which is 22 past
// voice.adp's last block, 16. For a picture the two blocks before the tiles count too: 40 of tiles
// from block 300 end at 300 + 42 - 1 = 341.
TEST_F(Openings, QuarlowInfoWarnsOfFieldsFromElsewhereThatTheBootLoaderCannotTake) {
    // The track of the tests' files, made by quarlow and its table written, then its boot area's
    // opening set as a template from elsewhere may set it.
    ASSERT_EQ(run(call({"--table", "t.json"})).status, 0);
    // Kept in memory as the common starting point, so each case changes a copy and no case sees
    // the fields of the one before.
    const std::string made = read_file(scratch / "out.iso");
    // 32 sectors are 65536 bytes, one more than the 16-bit length can hold, so the expected length
    // is 65535. That is 131070 values, 8.191875 seconds at 16000 a second, shown as 8.192.
    const std::string seconds_8192 = "  length      65535 bytes, 8.192 seconds at 16000 Hz\n";
    const ElsewhereCase cases[] = {
        {"a sound of 32 blocks, its length $FFFF, reaching past its file",
         opening_bytes(0x02, 0, 0, 0, 7, 32, 14),
         {seconds_8192, "  file        voice.adp (VOICE), sectors 7 to 16: all of it, and 22 "
                        "blocks after it\n"},
         {"the opening ADPCM's 32 blocks from block 7 reach past voice.adp (VOICE), which ends at "
          "block 16: the boot loader takes the blocks after it for sound"}},
        {"a sound of the first blocks of its file, at rate 0",
         opening_bytes(0x02, 0, 0, 0, 7, 4, 0),
         {"  length      8192 bytes, 8.192 seconds at 2000 Hz\n",
          "  file        voice.adp (VOICE), sectors 7 to 16: its first 4 sectors\n"},
         {}},
        {"a sound inside a file, at a rate that is no rate code",
         opening_bytes(0x02, 0, 0, 0, 3, 1, 16),
         {"  length      2048 bytes, at no rate of the chip's\n",
          "  file        rom.raw (ROM), sectors 2 to 6: from its block 3 on\n"},
         {"the mode byte loads opening ADPCM, and ADPRATE is 16: the chip's rate codes are 0 to "
          "15"}},
        {"a sound in no file, of 33 blocks: its file line, and no length",
         opening_bytes(0x02, 0, 0, 0, 1, 33, 14),
         {"ADPCM         33 blocks from block 1 at rate 14, played once\n"
          "  file        none that t.json lists holds block 1\n"},
         {"the mode byte loads opening ADPCM, and ADPBLN is 33: the boot loader takes 1 to 32 "
          "blocks"},
         Json(nullptr)},
        {"a sound of 40 blocks at rate 20 from its file's first",
         opening_bytes(0x02, 0, 0, 0, 7, 40, 20),
         {"ADPCM         40 blocks from block 7 at rate 20, played once\n"
          "  file        voice.adp (VOICE), sectors 7 to 16: all of it, and 30 blocks after it\n"},
         {"the mode byte loads opening ADPCM, and ADPRATE is 20: the chip's rate codes are 0 to "
          "15",
          "the mode byte loads opening ADPCM, and ADPBLN is 40: the boot loader takes 1 to 32 "
          "blocks",
          "the opening ADPCM's 40 blocks from block 7 reach past voice.adp (VOICE), which ends at "
          "block 16: the boot loader takes the blocks after it for sound"},
         Json::parse(R"({"path": "voice.adp", "symbol": "VOICE", "entry": null, "sector": 7,
             "sectors": 10, "covers": "past_end"})")},
        {"a sound of no block, from a file's first",
         opening_bytes(0x02, 0, 0, 0, 17, 0, 14),
         {"ADPCM         0 blocks from block 17 at rate 14, played once\n"
          "  file        title.pic (TITLE), sectors 17 to 21: its first 0 sectors\n"},
         {"the mode byte loads opening ADPCM, and ADPBLN is 0: the boot loader takes 1 to 32 "
          "blocks"},
         Json::parse(R"({"path": "title.pic", "symbol": "TITLE", "entry": null, "sector": 17,
             "sectors": 5, "covers": "start"})")},
        {"both past the track, of counts the boot loader does not take",
         opening_bytes(0x03, 300, 40, 0x1000, 300, 40, 20),
         {"  file        none that t.json lists holds block 300\n"
          "ADPCM         40 blocks from block 300 at rate 20, played once\n"
          "  file        none that t.json lists holds block 300\n"},
         {"the mode byte loads opening graphics, and GRPBLN is 40: the boot loader takes 1 to 33 "
          "blocks",
          "the opening graphics end at block 341, past the end of the image, which holds 274 "
          "blocks",
          "the mode byte loads opening ADPCM, and ADPRATE is 20: the chip's rate codes are 0 to "
          "15",
          "the mode byte loads opening ADPCM, and ADPBLN is 40: the boot loader takes 1 to 32 "
          "blocks",
          "the opening ADPCM ends at block 339, past the end of the image, which holds 274 "
          "blocks"},
         Json(nullptr)},
        {"a sound in the boot area",
         opening_bytes(0x02, 0, 0, 0, 0, 2, 14),
         {"  file        none that t.json lists holds block 0\n"},
         {}},
        {"a sound past the track",
         opening_bytes(0x02, 0, 0, 0, 300, 4, 14),
         {"  file        none that t.json lists holds block 300\n"},
         {"the opening ADPCM ends at block 303, past the end of the image, which holds 274 "
          "blocks"}},
        {"a picture that reaches past its file",
         opening_bytes(0x41, 17, 4, 0x1000, 0, 0, 0),
         {"  file        title.pic (TITLE), sectors 17 to 21: all of it, and 1 block after it\n"},
         {"the opening graphics' 6 blocks from block 17 reach past title.pic (TITLE), which ends "
          "at block 21: the boot loader takes the blocks after it for tiles"}},
        {"a picture of no block of tiles",
         opening_bytes(0x41, 17, 0, 0x1000, 0, 0, 0),
         {"  file        title.pic (TITLE), sectors 17 to 21: its first 2 sectors\n"},
         {"the mode byte loads opening graphics, and GRPBLN is 0: the boot loader takes 1 to 33 "
          "blocks"}},
        {"a picture past the track",
         opening_bytes(0x41, 274, 3, 0x1000, 0, 0, 0),
         {"  file        none that t.json lists holds block 274\n"},
         {"the opening graphics end at block 278, past the end of the image, which holds 274 "
          "blocks"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string image = made;
        // Only the 19 bytes of the opening change. The track behind them stays as t.json describes
        // it, so a warning can come from nothing else.
        image.replace(2048 + 13, c.opening.size(), c.opening);
        write_file(scratch / "other.iso", image);
        const auto info = run_info_tool(scratch.path(), {"--table", "t.json", "other.iso"});
        // Warnings alone leave the status at 0; the run with --strict below is the one where they
        // count.
        EXPECT_EQ(info.status, 0);
        for (const auto& line : c.lines) {
            EXPECT_NE(info.output.find(line), std::string::npos) << line << info.output;
        }
        // Compared whole, so a warning too many, one missing or a change of order fails the case.
        // A case with an empty list asserts that there are none.
        EXPECT_EQ(warning_lines_of(info.output), c.warnings);
        const auto json = Json::parse(
            run_info_tool(scratch.path(), {"--json", "--table", "t.json", "other.iso"}).output);
        // The JSON report must carry the same warnings as the text, word for word, without the
        // prefix.
        EXPECT_EQ(json["warnings"], Json(c.warnings));
        if (c.adpcm_file) {
            EXPECT_EQ(json["opening_adpcm"]["file"], *c.adpcm_file);
            // The cases that give a file here have counts of 33, 40, 0 and 40 blocks, outside the
            // 1 to 32 that the boot loader takes, and for those the report gives no length in
            // bytes.
            EXPECT_EQ(json["opening_adpcm"]["bytes"], nullptr);
        }
        // With --strict the same report ends in status 1 as soon as there is one warning, and in 0
        // where there is none.
        EXPECT_EQ(
            run_info_tool(scratch.path(), {"--strict", "--table", "t.json", "other.iso"}).status,
            c.warnings.empty() ? 0 : 1);
    }
}

// The test goes from a table that fits the image, to one of another track, which is used with a
// warning, to files that are not such a table at all, which end the run.
TEST_F(Openings, QuarlowInfoTakesTheJsonTableOfTheTrackAlone) {
    // t.inc is written here for a later case, where it serves as a file that exists and can be
    // read but is no JSON.
    ASSERT_EQ(
        run(call({"--opening-sound", "voice.adp", "--table", "t.json", "--table", "t.inc"})).status,
        0);
    // A table of another track: warned of, its files named all the same, as they would lie.
    ASSERT_EQ(
        run_tool(scratch.path(), {"--reserve", "9", "--add", "voice.adp", "--table", "other.json"})
            .status,
        0);
    const auto other = run_info_tool(scratch.path(), {"--table", "other.json", "out.iso"});
    EXPECT_EQ(other.status, 0);
    // The other table's track is 2 + 9 + 10 = 21 sectors: the reservation fills 2 to 10 and
    // voice.adp would lie at 11 to 20. The image's sound starts at block 7, which that table puts
    // inside the ROM.
    EXPECT_EQ(warning_lines_of(other.output),
              std::vector<std::string>{"other.json lists a track of 21 sectors, and the image "
                                       "holds 274 blocks: it is another track's table, and the "
                                       "files it names may lie elsewhere"});
    // There the ROM of the tables written alone, no path given, fills its 9 sectors.
    EXPECT_NE(other.output.find("  file        ROM, sectors 2 to 10: from its block 7 on\n"),
              std::string::npos)
        << other.output;
    // What is no such table is refused, with the report.
    write_file(scratch / "shape.json", R"({"files": [{"name": "ROM"}], "track_sectors": 3})");
    // The cases differ in how far the reading gets: no file, a folder, a file that isn't JSON, and
    // JSON whose one file lacks its sector and sectors. The folder is left out on Windows, since
    // its reason is the system's own text.
    const ErrorCase cases[] = {
        {"an include file",
         {"--table", "t.inc", "out.iso"},
         "can't read t.inc\n",
         "quarlow-info: t.inc: it is no JSON: quarlow-info reads the .json table that quarlow "
         "--table writes\n"},
        {"a JSON file of another shape",
         {"--table", "shape.json", "out.iso"},
         "can't read shape.json\n",
         "quarlow-info: shape.json: it lists a file without its name, sector and sectors: "
         "quarlow-info reads the .json table that quarlow --table writes\n"},
        {"no table",
         {"--table", "none.json", "out.iso"},
         "none.json not found\n",
         "quarlow-info: none.json: No such file or directory\n"},
#if !defined(_WIN32)
        {"a folder",
         {"--table", ".", "out.iso"},
         "can't read .\n",
         "quarlow-info: .: Is a directory\n"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = run_info_tool(scratch.path(), c.arguments);
        EXPECT_EQ(result.status, 1);
        // The output must equal the message exactly, so no part of a report may be printed before
        // the table is refused, although out.iso itself is readable.
        EXPECT_EQ(result.output, c.message);
        EXPECT_EQ(result.errors, c.reason);
    }
}

} // namespace
