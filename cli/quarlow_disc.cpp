/*
 * Builds a disc from a data image and audio inputs and writes it as a CUE sheet with the track
 * files it names. The arguments become a Call, which make_disc takes through fixed stages: check
 * the inputs, plan the disc, name the outputs, open them, write them, commit them. A stage that
 * fails hands back a Result that ends the run and becomes the failure reported. The order matters:
 * inputs are opened first so that no output may replace one, and nothing is committed until the
 * writing is done. Writer copies and encodes the tracks through two pairs of buffers that its
 * methods share.
 */
#include "cli/quarlow_disc.hpp"

#include "cli/diagnostics.hpp"
#include "cli/shell_word.hpp"
#include "cli/version.hpp"
#include "disc/disc_plan.hpp"
#include "disc/sector.hpp"
#include "disc/wav.hpp"
#include "image/layout.hpp"
#include "system/buffer.hpp"
#include "system/console.hpp"
#include "system/file_system.hpp"
#include "system/output_file.hpp"
#include "system/signals.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quarlow {

namespace {

constexpr std::string_view program = "quarlow-disc";
constexpr std::string_view version_line =
    "quarlow-disc (Quarlow " QUARLOW_VERSION ") - writes PC Engine CD-ROM discs\n";
constexpr std::string_view usage_text =
    "usage: quarlow-disc [options] DISC.cue DATA.iso [AUDIO ...]\n"
    "Writes the CUE sheet DISC.cue and the tracks beside it: track 1 audio, track 2 the data\n"
    "image DATA.iso, then each AUDIO (WAV, or raw CD audio named .raw, .pcm, .cdda or .bin).\n"
    "  (none)                split files, DISC (Track NN).bin, the data in raw MODE1/2352\n"
    "  --single              one file, DISC.bin, for the whole disc\n"
    "  --cooked              the data track is DATA.iso itself, MODE1/2048; nothing copied\n"
    "  --toc                 also DISC.toc, for cdrdao\n"
    "  --first-track AUDIO   track 1's audio; without it, 4 seconds of silence\n"
    "  --second-data-track   end the disc with a second copy of the data track\n"
    "  --                    the end of the options\n"
    "  --help, -h            this text\n"
    "  --version             the version line\n"
    "More in man quarlow-disc.\n";

// Lower case is required here, since ends_with_any lowers the file's name but not the endings.
constexpr std::string_view raw_audio_endings[] = {".raw", ".pcm", ".cdda", ".bin"};
// Pieces of the work at a time: the memory they take does not grow with the disc. Two of each,
// so that one piece is encoded while the one before it is written.
constexpr std::size_t blocks_at_a_time = 256;
constexpr auto progress_after = std::chrono::seconds(1);

// The pointers are those of argv, so nothing is copied. sheet and data are set together, and both
// stay null when fewer than two plain words were given. refused and refusal are set together too.
struct Call {
    const char* sheet = nullptr;
    const char* data = nullptr;
    std::vector<const char*> audio; // track 1's first, nullptr for silence
    disc::Layout layout = disc::Layout::split;
    bool toc = false;
    bool second_data_track = false;
    bool usage = false;
    bool version = false;
    const char* refused = nullptr;
    const char* refusal = nullptr;
};

// Sorts the arguments into options and plain words, and gives the words their roles only after the
// loop. A lone "-" is too short for an option and counts as a word. --help and --version are known
// only as the sole argument; beside others they end up refused.
Call read_call(int argc, char** argv) {
    Call call;
    // Slot 0 belongs to track 1, so it exists before any AUDIO word is added and --first-track
    // only replaces it.
    call.audio.push_back(nullptr);
    std::vector<const char*> words;
    bool options = true;
    bool single = false;
    bool cooked = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (!options || word.size() < 2 || word.front() != '-') {
            words.push_back(argv[i]);
        } else if (word == "--") {
            options = false;
        } else if (word == "--single") {
            single = true;
        } else if (word == "--cooked") {
            cooked = true;
        } else if (word == "--toc") {
            call.toc = true;
        } else if (word == "--second-data-track") {
            call.second_data_track = true;
        } else if (word == "--first-track" && i + 1 < argc) {
            // The next argument is taken as the file whatever it looks like, even if it begins
            // with a dash.
            call.audio[0] = argv[++i];
        } else if ((word == "--help" || word == "-h") && argc == 2) {
            call.usage = true;
        } else if (word == "--version" && argc == 2) {
            call.version = true;
        } else {
            call.refused = argv[i];
            // --first-track gets here only as the last argument, when no file can follow it.
            call.refusal =
                word == "--first-track" ? "the option needs an audio file" : "no such option";
            return call;
        }
    }
    // Checked after the loop, so that the order of the two options makes no difference.
    if (single && cooked) {
        call.refused = "--cooked";
        call.refusal = "one layout at a time: --single or --cooked";
        return call;
    }
    call.layout = single   ? disc::Layout::single
                  : cooked ? disc::Layout::cooked
                           : disc::Layout::split;
    // The words "a.cue b.iso c.wav d.raw" give sheet a.cue, data b.iso and audio {nullptr, c.wav,
    // d.raw}. With a single word sheet stays null, which the caller answers with the usage text
    // and a failing status.
    if (words.size() >= 2) {
        call.sheet = words[0];
        call.data = words[1];
        call.audio.insert(call.audio.end(), words.begin() + 2, words.end());
    }
    return call;
}

// How a run ended, and what failed and why where it did.
struct Result {
    // The other fields mean something only where ok is false. A reason stands either in reason or
    // in why, and a why that is not empty takes precedence when the failure is reported.
    bool ok = true;
    Failure failure = Failure::not_found;
    std::string subject;
    Error reason;
    std::string why;
};

// For a failure that a system call explains; why stays empty, so reason is what gets reported.
Result failed(Failure failure, std::string subject, const Error& reason) {
    return {false, failure, std::move(subject), reason, {}};
}

// For a failure that the tool itself finds, told in words.
Result failed(Failure failure, std::string subject, std::string why) {
    return {false, failure, std::move(subject), {}, std::move(why)};
}

// An input open for reading, where its bytes lie, and what it is.
struct Source {
    std::string path;
    // A file that is not open stands for silence among the audio inputs; samples, name_files and
    // make_disc all test for that.
    file_system::File file;
    file_system::Identity identity;
    std::uint64_t offset = 0; // of the samples or the blocks
    // The whole file's size at first; open_audio narrows it to the samples of a WAV file.
    std::uint64_t size = 0;
};

// Fills source from the open file rather than from the path, so that size and identity belong to
// the very file whose bytes are read later.
Result open_source(const std::string& path, Source& source) {
    source.path = path;
    if (const Error error = file_system::open_for_reading(path.c_str(), source.file);
        error.failed()) {
        return failed(Failure::not_found, path, error);
    }
    file_system::Entry entry;
    if (const Error error = file_system::describe(source.file, entry); error.failed()) {
        return failed(Failure::cannot_read, path, error);
    }
    // The plan rests on a size known in advance and on reads at chosen offsets, so only a regular
    // file will do.
    if (entry.kind != file_system::Kind::regular) {
        return failed(Failure::cannot_read, path, "it is no regular file");
    }
    source.identity = entry.identity;
    source.size = entry.size;
    return {};
}

// Compares without regard to case, for ASCII letters only and independent of the locale:
// "SONG.PCM" ends in ".pcm". The endings themselves must be in lower case.
bool ends_with_any(std::string_view name, std::span<const std::string_view> endings) {
    std::string lower(name);
    for (char& c : lower) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return std::ranges::any_of(endings, [&](std::string_view e) { return lower.ends_with(e); });
}

// The command that makes CD audio of a file, beside it.
std::string sox_command(const std::string& path) {
    // A dot counts only within the file's name. "a/b.mp3" gives the stem "a/b", while the dot in
    // "my.dir/song" lies in the folder, so the whole path is the stem.
    const auto dot = path.find_last_of('.');
    const auto cut = file_system::folder_length(path);
    const std::string stem = dot != std::string::npos && dot >= cut ? path.substr(0, dot) : path;
    // The added "-cd" keeps the result apart from the input even where that is a WAV file:
    // song.wav becomes song-cd.wav.
    return "sox " + shell_word(path) + " -r 44100 -b 16 -c 2 " + shell_word(stem + "-cd.wav");
}

// An audio input: a WAV file by its content, else raw CD audio by its name.
Result open_audio(const std::string& path, Source& source) {
    if (const Result opened = open_source(path, source); !opened.ok) {
        return opened;
    }
    // read_wav learns from the callback only how many bytes came. The error is kept here and
    // looked at before the parser's verdict; otherwise a failed read would be reported as a file
    // that is not audio.
    Error read_error;
    const auto read_at = [&](std::uint64_t offset, std::span<std::uint8_t> into) {
        std::size_t got = 0;
        if (const Error error = file_system::read_at(source.file, offset, into, got);
            error.failed()) {
            read_error = error;
        }
        return got;
    };
    const auto wav = disc::read_wav(read_at, source.size);
    if (read_error.failed()) {
        return failed(Failure::cannot_read, path, read_error);
    }
    // From here on offset and size cover the samples alone, so the copying never meets the WAV
    // header.
    if (wav.samples) {
        source.offset = wav.samples->offset;
        source.size = wav.samples->size;
        return {};
    }
    // The name decides only where the content is no WAV. A WAV file of an unfit format named .bin
    // is still refused, since its header would otherwise be played as sound.
    if (!wav.is_wav && ends_with_any(path, raw_audio_endings)) {
        return {}; // the whole file is samples
    }
    return failed(
        Failure::not_audio, path,
        "it is " + wav.error +
            "; CD audio is 16-bit stereo PCM at 44,100 Hz, as this makes it: " + sox_command(path));
}

// The path of target as a sheet in folder names it: relative to that folder where both are
// relative paths without a climb in the folder's, else absolute.
std::string path_from(const std::string& folder, const std::string& target) {
    // Splits at either slash and drops empty parts and ".", but keeps "..": "disc//./a" gives
    // {disc, a}. The last part needs no slash after it, because end then falls on the path's size
    // and at moves past it.
    const auto parts = [](const std::string& path) {
        std::vector<std::string> list;
        for (std::size_t at = 0; at <= path.size();) {
            const auto found = path.find_first_of("/\\", at);
            const auto end = found == std::string::npos ? path.size() : found;
            if (const std::string part = path.substr(at, end - at); !part.empty() && part != ".") {
                list.push_back(part);
            }
            at = end + 1;
        }
        return list;
    };
    // Rooted means a leading slash of either kind or a colon in second place, as in a drive
    // letter.
    const auto rooted = [](const std::string& path) {
        return !path.empty() &&
               (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'));
    };
    const auto from = parts(folder);
    // A sheet named without a folder lies where relative paths start, so target serves as it
    // stands.
    if (rooted(target) || from.empty()) {
        return target;
    }
    std::string working;
    // The way back out of a ".." would need the name of the folder that was left, which the path
    // does not hold. The target is made absolute instead, or left as given where the current
    // folder cannot be had.
    if (rooted(folder) || std::ranges::find(from, std::string("..")) != from.end()) {
        return file_system::current_folder(working).failed() ? target : working + "/" + target;
    }
    const auto to = parts(target);
    // Counts the leading folders that both paths share. The bound same + 1 < to.size() keeps the
    // target's file name out of the comparison. Folder "out/discs/" and target "out/data/game.iso"
    // share one part, which leaves one "../" and then "data/game.iso".
    std::size_t same = 0;
    while (same < from.size() && same + 1 < to.size() && from[same] == to[same]) {
        ++same;
    }
    std::string path;
    for (std::size_t i = same; i < from.size(); ++i) {
        path += "../";
    }
    for (std::size_t i = same; i < to.size(); ++i) {
        path += to[i] + (i + 1 < to.size() ? "/" : "");
    }
    return path;
}

// The output files of a disc, each written whole before any takes its name.
struct Output {
    std::string path;
    // Held by pointer, so that the OutputFile stays at its address when the vector of outputs
    // grows and moves its elements.
    std::unique_ptr<OutputFile> file = std::make_unique<OutputFile>();
};

// Shows how far the writing is, on a terminal, once it has taken a second.
class Progress {
public:
    // Where standard error is no terminal, add still counts but draws nothing.
    explicit Progress(std::uint64_t total) : total_(total), shown_(is_terminal(Stream::errors)) {}
    // Goes back to the start of the line and erases it, so that what is printed next does not land
    // on a leftover count. A run that drew nothing leaves the terminal alone.
    ~Progress() {
        if (drawn_) {
            say(Stream::errors, "\r\033[K");
        }
    }

    // Draws nothing in the first second and then at most once in 200 ms, however small the pieces
    // are. The shift by 20 bits turns bytes into whole MiB: 734,003,200 bytes show as 700.
    void add(std::uint64_t bytes) {
        done_ += bytes;
        if (!shown_) {
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now - started_ < progress_after || now - last_ < std::chrono::milliseconds(200)) {
            return;
        }
        last_ = now;
        drawn_ = true;
        say(Stream::errors, "\rquarlow-disc: " + std::to_string(done_ >> 20) + " of " +
                                std::to_string(total_ >> 20) + " MiB written");
    }

private:
    std::uint64_t total_;
    std::uint64_t done_ = 0;
    bool shown_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    // Moves only when a line is drawn, so the 200 ms run from the last drawing and not from the
    // last call.
    std::chrono::steady_clock::time_point last_{};
};

// Writes the bytes of tracks as their files hold them.
class Writer {
public:
    // Keeps references only: the inputs and the progress must outlive the Writer.
    Writer(Source& data, std::vector<Source>& audio, Progress& progress)
        : data_(data), audio_(audio), progress_(progress) {}

    // Must succeed before any other method is called, as zeros and samples take the size of their
    // pieces from the room made here. Each pair holds one piece, its blocks as read and its
    // sectors as encoded.
    Error allocate() {
        for (std::size_t i = 0; i < 2; ++i) {
            if (const Error error = blocks_[i].allocate(blocks_at_a_time * block_size);
                error.failed()) {
                return error;
            }
            if (const Error error = sectors_[i].allocate(blocks_at_a_time * disc::raw_sector_size);
                error.failed()) {
                return error;
            }
        }
        return {};
    }

    // Zero bytes.
    Result zeros(OutputFile& out, const std::string& path, std::uint64_t bytes) {
        // Borrows the first sector buffer and clears it once, then writes from it as often as
        // needed. It is free for this because data_sectors never returns while a piece is still
        // being encoded. With bytes at 0 nothing is written.
        const auto room = sectors_[0].bytes();
        std::fill(room.begin(), room.end(), std::uint8_t{0});
        while (bytes > 0) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, room.size()));
            if (const Result wrote = write(out, path, room.first(n)); !wrote.ok) {
                return wrote;
            }
            bytes -= n;
        }
        return {};
    }

    // Raw Mode 1 sectors from address on: count of them, the first blocks of the data image
    // where it has them and zeros after.
    Result data_sectors(OutputFile& out, const std::string& path, std::uint32_t address,
                        std::uint32_t count, std::uint64_t image_blocks) {
        // A piece is read, then encoded on a thread of its own (or here, where no thread can be
        // had) while the piece before it is written.
        std::future<void> encoding;
        // The piece whose encoding was started on the turn before. It is empty on the first turn,
        // when there is nothing to write yet.
        std::span<const std::uint8_t> encoded;
        // For 600 sectors the pieces are 256, 256 and 88. Turn 0 reads and starts the first; turn
        // 1 reads the second, waits for the first, starts the second and writes the first; turn 2
        // does the same one piece on; turn 3 finds nothing to read, waits for the third, writes it
        // and returns.
        for (std::uint32_t done = 0, piece = 0;; ++piece) {
            std::span<const std::uint8_t> next;
            if (done < count) {
                const auto n = std::min<std::uint32_t>(count - done, blocks_at_a_time);
                // Pieces take the two pairs in turn. The pair used now last served the piece two
                // turns back, which was encoded and written by the end of the previous turn, while
                // the piece just before this one may still be encoding in the other pair.
                const auto blocks = blocks_[piece % 2].bytes().first(std::size_t{n} * block_size);
                if (const Result read = read_blocks(done, n, image_blocks, blocks); !read.ok) {
                    // The task works in this Writer's buffers, so each way out of the loop first
                    // waits for it.
                    if (encoding.valid()) {
                        encoding.wait();
                    }
                    return read;
                }
                const auto sectors =
                    sectors_[piece % 2].bytes().first(std::size_t{n} * disc::raw_sector_size);
                // This wait both completes the previous piece, which is written below, and keeps
                // to one encoding at a time.
                if (encoding.valid()) {
                    encoding.wait();
                }
                // With both policies allowed the library may defer the work, which then runs
                // inside wait(). The address and the spans are captured by value, because done
                // changes just below while the task may still be running.
                encoding = std::async(std::launch::async | std::launch::deferred,
                                      [first = address + done, blocks, sectors] {
                                          disc::encode_mode1_sectors(first, blocks, sectors);
                                      });
                next = sectors;
                done += n;
            } else if (encoding.valid()) {
                encoding.wait();
            }
            if (!encoded.empty()) {
                if (const Result wrote = write(out, path, encoded); !wrote.ok) {
                    if (encoding.valid()) {
                        encoding.wait();
                    }
                    return wrote;
                }
            }
            // Nothing was read on this turn, so the piece just written was the last. A count of 0
            // comes here on the first turn and writes nothing.
            if (next.empty()) {
                return {};
            }
            encoded = next;
        }
    }

    // An audio input's samples, in the order of the file or with the bytes of each sample
    // swapped, then silence to bytes in all.
    Result samples(OutputFile& out, const std::string& path, std::size_t input, std::uint64_t bytes,
                   bool swapped) {
        Source& source = audio_[input];
        const auto room = sectors_[0].bytes();
        std::uint64_t done = 0;
        // A closed file holds no samples, so the whole length becomes silence. The smaller value
        // also cuts off samples beyond the planned length. With 5,000 bytes of samples and 7,056
        // bytes wanted, 5,000 are copied and 2,056 zeros follow.
        const std::uint64_t held = source.file.is_open() ? std::min(source.size, bytes) : 0;
        while (done < held) {
            const auto n =
                static_cast<std::size_t>(std::min<std::uint64_t>(held - done, room.size()));
            std::size_t got = 0;
            if (const Error error =
                    file_system::read_at(source.file, source.offset + done, room.first(n), got);
                error.failed()) {
                return failed(Failure::cannot_read, source.path, error);
            }
            // The size was taken when the file was opened, so a short read means that the file has
            // shrunk since.
            if (got < n) {
                return failed(Failure::cannot_read, source.path, "it ended while it was read");
            }
            if (swapped) {
                // Turns each 16-bit sample around: the bytes 34 12 become 12 34.
                for (std::size_t i = 0; i + 1 < n; i += 2) {
                    std::swap(room[i], room[i + 1]);
                }
            }
            if (const Result wrote = write(out, path, room.first(n)); !wrote.ok) {
                return wrote;
            }
            done += n;
        }
        // Comes after the last write of samples, since zeros clears the same buffer. held is at
        // most bytes, so the difference cannot wrap.
        return zeros(out, path, bytes - held);
    }

private:
    // Fills into with count blocks from block first on, with zeros wherever the image has none.
    // For first 256, count 256 and an image of 300 blocks, 44 are read and 212 stay zero. An
    // image_blocks of 0 gives zeros alone.
    Result read_blocks(std::uint64_t first, std::uint32_t count, std::uint64_t image_blocks,
                       std::span<std::uint8_t> into) {
        // The buffer still holds an earlier piece, which would otherwise show behind the image's
        // last block.
        std::fill(into.begin(), into.end(), std::uint8_t{0});
        // Also keeps the subtraction below from wrapping, as both numbers are unsigned.
        if (first >= image_blocks) {
            return {};
        }
        const auto wanted = static_cast<std::size_t>(
            std::min<std::uint64_t>(count, image_blocks - first) * block_size);
        std::size_t got = 0;
        if (const Error error =
                file_system::read_at(data_.file, first * block_size, into.first(wanted), got);
            error.failed()) {
            return failed(Failure::cannot_read, data_.path, error);
        }
        if (got < wanted) {
            return failed(Failure::cannot_read, data_.path, "it ended while it was read");
        }
        return {};
    }

    // The one way out for the Writer's bytes, so that the progress counts each piece once it is
    // written.
    Result write(OutputFile& out, const std::string& path, std::span<const std::uint8_t> bytes) {
        if (const Error error = out.write(bytes); error.failed()) {
            return failed(Failure::cannot_write, path, error);
        }
        progress_.add(bytes.size());
        return {};
    }

    Source& data_;
    std::vector<Source>& audio_;
    Progress& progress_;
    // blocks_[i] and sectors_[i] belong to the same piece. sectors_[0] also serves zeros and
    // samples as their working room.
    Buffer blocks_[2];
    Buffer sectors_[2];
};

// One track's frames in its file, pregap, content, padding and post-gap.
Result write_track(Writer& writer, OutputFile& out, const std::string& path,
                   const disc::PlannedTrack& track, std::uint64_t image_blocks) {
    // Audio frames have the size of a raw sector too, so one factor turns frames into bytes for
    // either kind.
    constexpr std::uint64_t frame = disc::raw_sector_size;
    if (track.kind == disc::TrackKind::audio) {
        if (const Result wrote = writer.zeros(out, path, track.pregap * frame); !wrote.ok) {
            return wrote;
        }
        // Samples and padding go in one call, because samples fills up to the length asked for
        // with silence.
        return writer.samples(out, path, track.audio,
                              std::uint64_t{track.content + track.padding} * frame, false);
    }
    // An image of 0 blocks makes the pregap sectors hold zeros; they are still encoded as full
    // Mode 1 sectors, with addresses from the track's start.
    if (const Result wrote = writer.data_sectors(out, path, track.start, track.pregap, 0);
        !wrote.ok) {
        return wrote;
    }
    // Reading begins at the image's first block again, so a second data track gets the same
    // content under its own addresses. Padding and post-gap lie past image_blocks and come out as
    // zeros.
    return writer.data_sectors(out, path, track.index1(),
                               track.content + track.padding + track.postgap, image_blocks);
}

// Counts from 1 with at least two digits: index 0 of "Game" with ".bin" gives "Game (Track
// 01).bin".
std::string track_name(const std::string& disc_name, std::size_t index, const char* ending) {
    char number[24];
    std::snprintf(number, sizeof number, "%02zu", index + 1);
    return disc_name + " (Track " + number + ")" + ending;
}

// What a disc is made of: the sheet's folder and the name its files take after, the data image
// and the audio inputs (track 1's first, closed for silence).
struct Inputs {
    // Keeps its closing separator, so folder and file name are simply joined.
    std::string folder;
    std::string disc_name;
    Source data;
    std::vector<Source> audio;
};

// Only opens and checks, and creates nothing, so a refused input leaves no trace on the disk. The
// path "out/Game.cue" gives the folder "out/" and the disc name "Game".
Result read_inputs(const Call& call, Inputs& inputs) {
    const std::string sheet = call.sheet;
    const std::size_t cut = file_system::folder_length(sheet);
    inputs.folder = sheet.substr(0, cut);
    inputs.disc_name = sheet.substr(cut);
    // A name of just ".cue" would leave the track files without a name. The ending may be in
    // either case.
    if (inputs.disc_name.size() <= 4 ||
        !ends_with_any(inputs.disc_name, std::array<std::string_view, 1>{".cue"})) {
        return failed(Failure::cannot_make, sheet, "a CUE sheet's name ends in .cue");
    }
    inputs.disc_name.resize(inputs.disc_name.size() - 4);
    // The track files take this name and the sheet quotes it, so it is checked before anything is
    // planned.
    if (!disc::quotable(inputs.disc_name)) {
        return failed(Failure::cannot_make, sheet,
                      "its name holds a character that a CUE sheet cannot quote");
    }
    if (const Result opened = open_source(call.data, inputs.data); !opened.ok) {
        return opened;
    }
    // With whole blocks ensured here, the later divisions by block_size lose nothing.
    if (inputs.data.size < boot_area_size || inputs.data.size % block_size != 0) {
        return failed(Failure::not_data, call.data,
                      "it has " + std::to_string(inputs.data.size) +
                          " bytes, no whole number of 2048-byte blocks from a boot area on");
    }
    // Keeps the numbering of call.audio: an entry without a file stays a closed Source in its
    // place, so that a track's audio index finds its own input.
    inputs.audio.resize(call.audio.size());
    for (std::size_t i = 0; i < call.audio.size(); ++i) {
        if (call.audio[i] != nullptr) {
            if (const Result opened = open_audio(call.audio[i], inputs.audio[i]); !opened.ok) {
                return opened;
            }
        }
    }
    return {};
}

// The files of a disc: what the sheet names each track's file, and where each track, its TOC
// copy, the TOC and the sheet are written.
struct Files {
    std::vector<std::string> named;     // a track's file as the sheet and the TOC name it
    std::vector<std::string> toc_audio; // a track's big-endian copy for the TOC, or empty
    std::vector<Output> outputs;        // the tracks', the copies, the TOC, the sheet last
    // Means nothing for the data track of a cooked disc, which has no output; write_files skips
    // that track before looking here.
    std::vector<std::size_t> output_of; // a track's in outputs
    // Holds only for tracks whose toc_audio is not empty.
    std::vector<std::size_t> toc_audio_output;
};

// Lays down the order of outputs that later steps count on: tracks, copies, TOC, sheet.
// write_files finds the TOC just before the last, and the commits follow the same order.
Files name_files(const Call& call, const Inputs& inputs, const disc::DiscPlan& plan) {
    const auto& tracks = plan.tracks;
    Files files;
    files.named.resize(tracks.size());
    files.toc_audio.resize(tracks.size());
    files.output_of.resize(tracks.size());
    files.toc_audio_output.resize(tracks.size());
    const std::string data_name = path_from(inputs.folder, call.data);
    if (call.layout == disc::Layout::cooked &&
        data_name.find_first_of("/\\") != std::string::npos) {
        warn(program, "the sheet names " + data_name +
                          " with its folder, which Mednafen refuses unless told otherwise; put "
                          "the sheet beside " +
                          std::string(call.data) + " for it");
    }
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (call.layout == disc::Layout::cooked && tracks[i].kind == disc::TrackKind::data) {
            files.named[i] = data_name;
            continue;
        }
        files.named[i] = call.layout == disc::Layout::single
                             ? inputs.disc_name + ".bin"
                             : track_name(inputs.disc_name, i, ".bin");
        // In the single layout only the first track adds an output, so size() - 1 stays 0 and the
        // tracks share that file.
        if (call.layout != disc::Layout::single || i == 0) {
            files.outputs.push_back({inputs.folder + files.named[i]});
        }
        files.output_of[i] = files.outputs.size() - 1;
    }
    if (call.toc) {
        // A loop of its own, after the tracks: copies added in between would shift the size() - 1
        // by which the tracks of a single file find their output.
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            // A silent track has no input to copy; its toc_audio stays empty, which also tells
            // write_files to make no copy.
            if (tracks[i].kind == disc::TrackKind::audio &&
                inputs.audio[tracks[i].audio].file.is_open()) {
                files.toc_audio[i] = track_name(inputs.disc_name, i, ".cdr");
                files.outputs.push_back({inputs.folder + files.toc_audio[i]});
                files.toc_audio_output[i] = files.outputs.size() - 1;
            }
        }
        files.outputs.push_back({inputs.folder + inputs.disc_name + ".toc"});
    }
    files.outputs.push_back({call.sheet});
    return files;
}

// Opens every file of the disc, none of which may be an input.
Result open_files(const Inputs& inputs, Files& files) {
    std::vector<Input> refused;
    std::vector<std::string> reasons;
    // A reason's c_str() goes into refused, so the strings must not move as the vector grows. The
    // room is for the data image and each audio input.
    reasons.reserve(inputs.audio.size() + 1);
    const auto refuse = [&](const Source& source) {
        reasons.push_back("the disc would go into " + source.path + ", which it is made from");
        refused.push_back({source.identity, reasons.back().c_str()});
    };
    refuse(inputs.data);
    for (const Source& source : inputs.audio) {
        if (source.file.is_open()) {
            refuse(source);
        }
    }
    // Opens the whole set before a byte is written, so that a path that cannot be created shows up
    // before the long work.
    for (Output& output : files.outputs) {
        if (const Error error = output.file->open(output.path.c_str(), refused, 0);
            error.failed()) {
            return failed(Failure::cannot_create, output.path, error);
        }
    }
    return {};
}

Result write_text(Output& output, const std::string& text) {
    if (const Error error =
            output.file->write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
        error.failed()) {
        return failed(Failure::cannot_write, output.path, error);
    }
    return {};
}

// Every track into its file, the TOC's copies of the audio, the TOC and the sheet.
Result write_files(const Call& call, Inputs& inputs, const disc::DiscPlan& plan, Files& files) {
    // Local to this function, so the progress line is erased by the time a failure is reported.
    Progress progress(std::uint64_t{plan.frames} * disc::raw_sector_size);
    Writer writer(inputs.data, inputs.audio, progress);
    if (const Error error = writer.allocate(); error.failed()) {
        return failed(Failure::no_memory, call.sheet, error);
    }
    const std::uint64_t image_blocks = inputs.data.size / block_size;
    // The plan's order is kept because the tracks of a single file are written one after another
    // into the same output.
    for (std::size_t i = 0; i < plan.tracks.size(); ++i) {
        const disc::PlannedTrack& track = plan.tracks[i];
        // The sheet names the data image itself here, so there is nothing to write.
        if (call.layout == disc::Layout::cooked && track.kind == disc::TrackKind::data) {
            continue;
        }
        Output& output = files.outputs[files.output_of[i]];
        if (const Result wrote =
                write_track(writer, *output.file, output.path, track, image_blocks);
            !wrote.ok) {
            return wrote;
        }
        // Reads the input a second time with the sample bytes swapped. The copy leaves out the
        // pregap and runs over content and padding only.
        if (!files.toc_audio[i].empty()) {
            Output& copy = files.outputs[files.toc_audio_output[i]];
            const std::uint64_t bytes =
                std::uint64_t{track.content + track.padding} * disc::raw_sector_size;
            if (const Result wrote =
                    writer.samples(*copy.file, copy.path, track.audio, bytes, true);
                !wrote.ok) {
                return wrote;
            }
        }
    }
    // A single file is named once for the whole disc; otherwise there is one name for each track.
    const std::vector<std::string> sheet_files = call.layout == disc::Layout::single
                                                     ? std::vector<std::string>{files.named[0]}
                                                     : files.named;
    if (call.toc) {
        // The TOC stands right before the sheet in outputs, as name_files put it there.
        if (const Result wrote =
                write_text(files.outputs[files.outputs.size() - 2],
                           disc::toc_text(plan, call.layout, sheet_files, files.toc_audio));
            !wrote.ok) {
            return wrote;
        }
    }
    return write_text(files.outputs.back(), disc::cue_sheet_text(plan, call.layout, sheet_files));
}

Result make_disc(const Call& call) {
    Inputs inputs;
    if (const Result read = read_inputs(call, inputs); !read.ok) {
        return read;
    }
    // Silence counts as 0 bytes. The sizes keep the order of inputs.audio, because a planned track
    // names its audio by that index.
    disc::DiscInputs sizes;
    for (const Source& source : inputs.audio) {
        sizes.audio_bytes.push_back(source.file.is_open() ? source.size : 0);
    }
    sizes.data_blocks = inputs.data.size / block_size;
    sizes.second_data_track = call.second_data_track;
    const auto planning = disc::plan_disc(sizes);
    if (!planning.plan) {
        return failed(Failure::cannot_make, call.sheet, planning.error);
    }
    // Warnings are shown and the run goes on; only a missing plan stops it.
    for (const std::string& warning : planning.warnings) {
        warn(program, warning);
    }
    Files files = name_files(call, inputs, *planning.plan);
    if (const Result opened = open_files(inputs, files); !opened.ok) {
        return opened;
    }
    if (const Result wrote = write_files(call, inputs, *planning.plan, files); !wrote.ok) {
        return wrote;
    }
    // Every file is whole: they take their names, the sheet last.
    for (Output& output : files.outputs) {
        // The outputs end with the sheet, so it appears only after the files it names. Whether the
        // commit was refused or failed otherwise decides which failure is reported.
        const Commit commit = output.file->commit();
        if (commit.error.failed()) {
            return failed(commit.refused ? Failure::cannot_create : Failure::cannot_write,
                          output.path, commit.error);
        }
    }
    return {};
}

} // namespace

// Prints the version, the usage text or the outcome of make_disc, and turns each into an exit
// status.
int run_quarlow_disc(int argc, char** argv) {
    signals::prepare_process();
    const Call call = read_call(argc, argv);
    if (call.version) {
        say(Stream::output, version_line);
        return EXIT_SUCCESS;
    }
    // The usage text answers a request for help, an empty call, a refused option and missing file
    // names alike. Only the first two count as success.
    if (call.usage || argc == 1 || call.sheet == nullptr || call.refused != nullptr) {
        say(Stream::output, usage_text);
        if (call.refused != nullptr) {
            say_reason(program, call.refused, own_reason(call.refusal));
        }
        return call.usage || argc == 1 ? EXIT_SUCCESS : EXIT_FAILURE;
    }
    const Result result = make_disc(call);
    if (result.ok) {
        return EXIT_SUCCESS;
    }
    // result stays alive until after the report, so the text that why lends to the reason stays
    // valid.
    const Error reason = result.why.empty() ? result.reason : own_reason(result.why.c_str());
    return report_failure(program, Stream::output, result.failure, result.subject, reason);
}

} // namespace quarlow
