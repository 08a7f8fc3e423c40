#include "cli/quarlow_disc.hpp"

#include "cli/audio_hint.hpp"
#include "cli/call_reader.hpp"
#include "cli/diagnostics.hpp"
#include "cli/disc_chd.hpp"
#include "cli/disc_table.hpp"
#include "cli/older_disc.hpp"
#include "cli/output_set.hpp"
#include "cli/shell_word.hpp"
#include "cli/version.hpp"
#include "disc/disc_plan.hpp"
#include "disc/letter_case.hpp"
#include "disc/raw_track.hpp"
#include "disc/streaming.hpp"
#include "disc/wav.hpp"
#include "image/boot_checks.hpp"
#include "image/layout.hpp"
#include "system/buffer.hpp"
#include "system/console.hpp"
#include "system/file_system.hpp"
#include "system/output_file.hpp"
#include "system/path.hpp"
#include "system/signals.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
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
    "  --chd FILE            also FILE, a CHD of the disc, made by chdman\n"
    "  --first-track AUDIO   track 1's audio; without it, 4 seconds of silence\n"
    "  --second-data-track   end the disc with a second copy of the data track\n"
    "  --table PATH          also a table of the tracks' places for a program: .inc, .s or\n"
    "                        .asm for an assembler, .h for C, .json\n"
    "  --strict              write nothing where there is a warning, and end with status 1\n"
    "  --quiet               no progress line\n"
    "  --                    the end of the options\n"
    "  --help, -h            this text\n"
    "  --version             the version line\n"
    "More in man quarlow-disc.\n";

constexpr std::string_view raw_audio_endings[] = {".raw", ".pcm", ".cdda", ".bin"};
// A sample of CD audio: 16 bits for each of the two channels.
constexpr std::uint64_t cd_sample_size = 4;
constexpr auto progress_after = std::chrono::seconds(1);

constexpr Option options_table[] = {
    {"--single", ""},
    {"--cooked", "", "--single", "one layout at a time: --single or --cooked"},
    {"--toc", ""},
    {"--second-data-track", ""},
    {"--first-track", "the option needs an audio file"},
    {"--strict", ""},
    {"--quiet", ""},
    {"--table", "the option needs a file"},
    {"--chd", "the option needs a file", "--cooked",
     "chdman stores no sectors of PREGAP and POSTGAP lines, so a CHD of --cooked would lose the "
     "data track's gaps: make it of the split files or of --single"},
};

constexpr std::string_view word_labels[] = {"DISC.cue", "DATA.iso", "AUDIO"};
constexpr Usage usage = {.program = program,
                         .text = usage_text,
                         .help = {},
                         .labels = word_labels,
                         .needed = 2,
                         .most = SIZE_MAX};

struct Call {
    const char* sheet = nullptr;
    const char* data = nullptr;
    std::vector<const char*> audio; // track 1's first, nullptr for silence
    disc::Layout layout = disc::Layout::split;
    bool toc = false;
    bool second_data_track = false;
    bool strict = false;
    bool quiet = false;
    std::vector<const char*> tables; // of the tracks' places, in the order given
    const char* chd = nullptr;       // a CHD of the disc too, where asked
};

// The disc the call asks for, from its options and words (at least the sheet and the image).
Call read_disc_call(const Arguments& arguments) {
    Call call;
    call.audio.push_back(arguments.last("--first-track"));
    call.toc = arguments.given("--toc");
    call.second_data_track = arguments.given("--second-data-track");
    call.strict = arguments.given("--strict");
    call.quiet = arguments.given("--quiet");
    call.tables = arguments.all("--table");
    call.chd = arguments.last("--chd");
    call.layout = arguments.given("--single")   ? disc::Layout::single
                  : arguments.given("--cooked") ? disc::Layout::cooked
                                                : disc::Layout::split;
    const auto& words = arguments.words;
    call.sheet = words[0];
    call.data = words[1];
    call.audio.insert(call.audio.end(), words.begin() + 2, words.end());
    return call;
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

// Opened without waiting: a FIFO with no writer, or a device, is refused at once.
Result open_source(const std::string& path, Source& source) {
    source.path = path;
    if (const Error error = file_system::open_to_look(path.c_str(), source.file); error.failed()) {
        return failed(Failure::not_found, path, error);
    }
    file_system::Entry entry;
    if (const Error error = file_system::describe(source.file, entry); error.failed()) {
        return failed(Failure::cannot_read, path, error);
    }
    if (entry.kind != file_system::Kind::regular) {
        return failed(Failure::cannot_read, path, own_reason("it is no regular file"));
    }
    source.identity = entry.identity;
    source.size = entry.size;
    return {};
}

// A file's bytes read at an offset, as disc/ reads them; failure keeps why a read failed.
disc::ReadAt reader_of(const Source& source, Error& failure) {
    return [&source, &failure](std::uint64_t offset, std::span<std::uint8_t> into) {
        std::size_t got = 0;
        if (const Error error = file_system::read_at(source.file, offset, into, got);
            error.failed()) {
            failure = error;
        }
        return got;
    };
}

// Whether anything is at path, a link as itself: a file there, or a link to nothing, is the
// user's, and no command this program suggests writes there.
bool something_at(const std::string& path) {
    file_system::Folder folder;
    std::string name;
    file_system::Entry entry;
    return !file_system::open_folder_of(path, folder, name).failed() &&
           !file_system::look_at(folder, name, entry).failed();
}

// Why raw audio of a length that is no whole number of samples is refused, and what it looks like:
// where its first block is that of the data image's program, from block 2, that program.
std::string part_sample_reason(const Source& source, std::span<const std::uint8_t> start,
                               const Source& data) {
    std::string reason = "it has " + std::to_string(source.size) +
                         " bytes, no whole number of the " + std::to_string(cd_sample_size) +
                         "-byte samples (16-bit stereo) that raw CD audio is made of; ";
    const auto first = start.first(std::min(start.size(), block_size));
    std::vector<std::uint8_t> program(first.size());
    std::size_t got = 0;
    if (!first.empty() && std::ranges::any_of(first, [](std::uint8_t b) { return b != 0; }) &&
        !file_system::read_at(data.file, rom_data_offset, program, got).failed() &&
        got == program.size() && std::ranges::equal(first, program)) {
        return reason + "it is the program that " + data.path +
               " holds from block 2, which its data track carries already";
    }
    return reason + "where it is a program or other data, it goes on the disc inside the data "
                    "image, by quarlow (as the ROM, or with --add)";
}

// An audio input, inputs[which] of the call's: a WAV file by its content, else raw CD audio by its
// name, of whole samples; anything else is refused with what it is and, for audio, the command
// that converts it. data is the disc's data image.
Result open_audio(std::span<const std::string> inputs, std::size_t which, const Source& data,
                  Source& source) {
    const std::string& path = inputs[which];
    if (const Result opened = open_source(path, source); !opened.ok()) {
        return opened;
    }
    Error read_error;
    const auto wav = disc::read_wav(reader_of(source, read_error), source.size);
    if (read_error.failed()) {
        return failed(Failure::cannot_read, path, read_error);
    }
    if (wav.samples) {
        source.offset = wav.samples->offset;
        source.size = wav.samples->size;
        return {};
    }
    std::array<std::uint8_t, boot_area_size> start{};
    const auto got = std::span(start).first(reader_of(source, read_error)(0, start));
    if (read_error.failed()) {
        return failed(Failure::cannot_read, path, read_error);
    }
    // A data image given as audio, whatever its name: no raw audio carries a boot area.
    if (looks_like_data_track(got)) {
        return failed(Failure::not_audio, path,
                      own_reason("it is a data image, not audio: a disc takes its data image "
                                 "once, as DATA.iso, before the audio"));
    }
    if (!wav.is_wav && std::ranges::any_of(raw_audio_endings, [&](std::string_view e) {
            return disc::ends_in_any_case(path, e);
        })) {
        if (source.size % cd_sample_size != 0) {
            return failed(Failure::not_audio, path,
                          own_reason(part_sample_reason(source, got, data)));
        }
        return {}; // the whole file is samples
    }
    const auto kind = audio_kind(got);
    const std::string_view words = audio_kind_words(kind);
    return failed(Failure::not_audio, path,
                  own_reason("it is " + (words.empty() ? wav.error : std::string(words)) +
                             "; CD audio is 16-bit stereo PCM at 44,100 Hz, as this makes it: " +
                             conversion_command(inputs, which, kind, something_at)));
}

// What a disc is made of: the sheet's folder, the data image and the audio inputs (track 1's
// first, closed for silence).
struct Inputs {
    std::string folder;     // the sheet's, as the call names it
    std::string sheet_name; // the sheet's name in it
    std::string disc_name;  // the name of the disc's files, from the sheet's
    Source data;
    std::vector<Source> audio;
};

// The data image: a track of raw sectors is refused, as is one of no whole number of blocks; the
// warnings are those quarlow-info gives of its boot area.
Result check_data_image(const Call& call, const Source& data, Warnings& warnings) {
    Error error;
    const auto raw = disc::find_raw_data_track(reader_of(data, error), data.size);
    std::array<std::uint8_t, boot_area_size> area{};
    std::size_t got = 0;
    if (!error.failed()) {
        error = file_system::read_at(data.file, 0, area, got);
    }
    if (error.failed()) {
        return failed(Failure::cannot_read, call.data, error);
    }
    if (const auto audio = audio_by_its_tag(std::span(area).first(got))) {
        return failed(Failure::not_data, call.data,
                      own_reason("it is " + std::string(*audio) +
                                 ", audio, not a data image: the data image comes first, the "
                                 "audio after it"));
    }
    if (raw) {
        return failed(Failure::not_data, call.data,
                      own_reason("it is a track of raw 2352-byte sectors, as a disc's track file "
                                 "holds it, not a data image of 2048-byte blocks: give the image "
                                 "quarlow made, or take the track's blocks out of it first, as "
                                 "bchunk does from a disc of one file (bchunk DISC.bin DISC.cue "
                                 "NAME, with the DISC.bin and DISC.cue of --single; Debian's "
                                 "bchunk), then cut what it writes to the size quarlow-info "
                                 "gives of the track, as it keeps the zeros after the image"));
    }
    if (data.size < boot_area_size || data.size % block_size != 0) {
        return failed(
            Failure::not_data, call.data,
            own_reason("it has " + std::to_string(data.size) + " bytes, " +
                       (data.size < boot_area_size
                            ? "fewer than the " + std::to_string(boot_area_size) + " of a boot area"
                            : "no whole number of 2048-byte blocks")));
    }
    for (const std::string& warning : boot_warnings(area, data.size)) {
        warnings.add(warning);
    }
    return {};
}

Result read_inputs(const Call& call, Inputs& inputs, Warnings& warnings) {
    const std::string sheet = call.sheet;
    inputs.folder = sheet.substr(0, path::folder_length(sheet));
    inputs.sheet_name = sheet.substr(inputs.folder.size());
    const auto name = disc::disc_name_of(inputs.sheet_name);
    if (!name.error.empty()) {
        return failed(Failure::cannot_make, sheet, own_reason(name.error));
    }
    inputs.disc_name = name.name;
    // The disc's files go beside the sheet's name; a link there would put the sheet where it
    // leads, beside the files of another disc.
    file_system::Folder folder;
    std::string sheet_name;
    file_system::Entry entry;
    if (!file_system::open_folder_of(sheet, folder, sheet_name).failed() &&
        !file_system::look_at(folder, sheet_name, entry).failed() && entry.symbolic_link) {
        return failed(Failure::cannot_create, sheet,
                      own_reason("it is a symbolic link, and a disc's files go beside its sheet: "
                                 "name the sheet where the link leads, or another name"));
    }
    if (const Result opened = open_source(call.data, inputs.data); !opened.ok()) {
        return opened;
    }
    if (const Result checked = check_data_image(call, inputs.data, warnings); !checked.ok()) {
        return checked;
    }
    // Every input's path, so that no hint writes over one of them.
    std::vector<std::string> paths;
    for (const char* audio : call.audio) {
        paths.emplace_back(audio != nullptr ? audio : call.data);
    }
    paths.emplace_back(call.data);
    inputs.audio.resize(call.audio.size());
    for (std::size_t i = 0; i < call.audio.size(); ++i) {
        if (call.audio[i] != nullptr) {
            if (const Result opened = open_audio(paths, i, inputs.data, inputs.audio[i]);
                !opened.ok()) {
                return opened;
            }
        }
    }
    return {};
}

// The disc the call asks of these inputs.
disc::DiscInputs disc_inputs(const Call& call, const Inputs& inputs) {
    disc::DiscInputs sizes;
    for (const Source& source : inputs.audio) {
        sizes.audio_bytes.push_back(source.file.is_open() ? source.size : 0);
    }
    sizes.data_blocks = inputs.data.size / block_size;
    sizes.second_data_track = call.second_data_track;
    sizes.layout = call.layout;
    sizes.toc = call.toc;
    sizes.first_track_given = inputs.audio[0].file.is_open();
    sizes.sheet_name = inputs.sheet_name;
    sizes.data_name = path::reached_from(inputs.folder, call.data, inputs.data.identity);
    return sizes;
}

// Refuses a name that the sheet cannot hold, whichever input it comes from, before anything is
// written; warns of one that a reader refuses.
Result judge_names(const Call& call, const disc::DiscInputs& sizes, Warnings& warnings) {
    const bool cooked = call.layout == disc::Layout::cooked;
    if (cooked && !disc::quotable(sizes.data_name)) {
        return failed(Failure::cannot_make, call.sheet,
                      own_reason("the sheet would name the image as " +
                                 shell_word(sizes.data_name) +
                                 ", which holds a character that a CUE sheet cannot quote"));
    }
    // Where a backslash separates folders (Windows), no name holds one.
    for (const std::string& name : {sizes.sheet_name, cooked ? sizes.data_name : std::string()}) {
        if (!path::is_separator('\\') && name.find('\\') != std::string::npos) {
            warnings.add(name + " holds a backslash, which Mednafen refuses in a sheet's names "
                                "unless told otherwise, and chdman takes for the end of a folder");
            break;
        }
    }
    if (cooked && path::folder_length(sizes.data_name) != 0) {
        warnings.add("the sheet names " + sizes.data_name +
                     " with its folder, which Mednafen refuses unless told otherwise; put "
                     "the sheet beside " +
                     std::string(call.data) + " for it");
    }
    return {};
}

// The inputs, which no file of the disc may be, by any name.
std::vector<Input> refused_inputs(const Inputs& inputs) {
    std::vector<Input> refused;
    const auto refuse = [&](const Source& source) {
        refused.push_back(
            input_at(source.path, source.identity,
                     "the disc would go into " + source.path + ", which it is made from"));
    };
    refuse(inputs.data);
    for (const Source& source : inputs.audio) {
        if (source.file.is_open()) {
            refuse(source);
        }
    }
    return refused;
}

// The CHD's file, which chdman writes as a file of its own and removes where it fails: where the
// path holds no regular file (a device, a FIFO, a link to one), that would be the user's or the
// system's, so it is refused before anything is written, and without waiting for a FIFO's reader.
Result open_chd(const char* path, std::span<const Input> refused, Outputs& outputs) {
    file_system::File there;
    file_system::Entry entry;
    if (!file_system::open_to_look(path, there).failed() &&
        !file_system::describe(there, entry).failed() && entry.kind == file_system::Kind::other) {
        return failed(Failure::cannot_create, path,
                      own_reason("it is no regular file, and chdman writes a CHD only as a file "
                                 "of its own, which it removes where it fails"));
    }
    return outputs.open(path, refused, 0);
}

// Opens every file of the disc as one set, none an input nor another of them, none written in
// place; the files of the older disc at the sheet that the new one does not write go with it.
// chd_at is where among the outputs the CHD is, where the call asks for one.
Result open_outputs(const Call& call, const Inputs& inputs, const disc::DiscPlan& plan,
                    const OlderDisc& older, const std::vector<std::string>& tables,
                    Outputs& outputs, std::optional<std::size_t>& chd_at) {
    std::vector<Input> refused = refused_inputs(inputs);
    // A data image that the older sheet names is the user's, perhaps the only copy: no file of
    // the new disc goes into it, by any name.
    for (const std::string& image : older.images) {
        file_system::File file;
        file_system::Entry entry;
        if (file_system::open_to_look(image.c_str(), file).failed() ||
            file_system::describe(file, entry).failed() ||
            entry.kind != file_system::Kind::regular) {
            continue; // nothing there to keep
        }
        refused.push_back(input_at(image, entry.identity,
                                   "the disc would go into " + image +
                                       ", the data image that the older disc's sheet names"));
    }
    // The tables first, so that the sheet is named last of all.
    for (std::size_t i = 0; i < call.tables.size(); ++i) {
        if (const Result opened = outputs.open(call.tables[i], refused, tables[i].size());
            !opened.ok()) {
            return opened;
        }
    }
    for (const disc::PlannedFile& file : plan.files) {
        // The CHD is named with the disc's files, before the sheet.
        if (file.role == disc::FileRole::sheet && call.chd != nullptr) {
            chd_at = outputs.all().size();
            if (const Result opened = open_chd(call.chd, refused, outputs); !opened.ok()) {
                return opened;
            }
        }
        if (const Result opened = outputs.open(inputs.folder + file.name, refused, file.bytes());
            !opened.ok()) {
            return opened;
        }
    }
    for (const std::string& path : older.files) {
        if (std::ranges::none_of(outputs.all(),
                                 [&](const Output& output) { return output.path == path; })) {
            if (const Result retired = outputs.retire(path, refused); !retired.ok()) {
                return retired;
            }
        }
    }
    return {};
}

// Reads every byte of pieces, one after the other, from offset on.
Result read_whole(const Source& source, std::uint64_t offset,
                  std::span<const std::span<std::uint8_t>> pieces) {
    std::size_t wanted = 0;
    for (const std::span<std::uint8_t> piece : pieces) {
        wanted += piece.size();
    }
    std::size_t got = 0;
    if (const Error error = file_system::read_pieces_at(source.file, offset, pieces, got);
        error.failed()) {
        return failed(Failure::cannot_read, source.path, error);
    }
    if (got < wanted) {
        return failed(Failure::cannot_read, source.path, own_reason("it ended while it was read"));
    }
    return {};
}

// Shows how far the writing is, on a terminal, once it has taken a second.
class Progress {
public:
    Progress(std::uint64_t total, bool quiet)
        : total_(total), shown_(!quiet && is_terminal(Stream::errors)) {}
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

// Every file of the disc, its bytes from the inputs as the plan lays them out.
Result write_files(const Call& call, const Inputs& inputs, const disc::DiscPlan& plan,
                   std::span<Output> outputs) {
    Buffer room;
    if (const Error error = room.allocate(disc::streaming_room); error.failed()) {
        return failed(Failure::no_memory, call.sheet, error);
    }
    std::uint64_t total = 0;
    for (const disc::PlannedFile& file : plan.files) {
        total += file.bytes();
    }
    Progress progress(total, call.quiet);
    // The first failure, which a read on the pipeline's thread may meet at the same time as a
    // call on this one.
    std::mutex failing;
    Result failure;
    const auto fail = [&](Result result) {
        const std::lock_guard hold(failing);
        if (failure.ok()) {
            failure = std::move(result);
        }
        return false;
    };
    disc::StreamCalls calls;
    calls.read_blocks = [&](std::uint64_t first, std::span<std::uint8_t> sectors) {
        // A piece at the most, as the pipeline hands them out.
        std::array<std::span<std::uint8_t>, disc::piece_sectors> blocks;
        const std::size_t count = sectors.size() / disc::raw_sector_size;
        for (std::size_t i = 0; i < count; ++i) {
            blocks[i] =
                sectors.subspan(i * disc::raw_sector_size + disc::user_data_offset, block_size);
        }
        Result read = read_whole(inputs.data, first * block_size, std::span(blocks).first(count));
        return read.ok() || fail(std::move(read));
    };
    calls.read_samples = [&](std::size_t input, std::uint64_t offset,
                             std::span<std::uint8_t> into) {
        const Source& source = inputs.audio[input];
        Result read = read_whole(source, source.offset + offset, std::span(&into, 1));
        return read.ok() || fail(std::move(read));
    };
    calls.write = [&](std::size_t file, std::span<const std::uint8_t> bytes) {
        if (Result wrote = write_output(outputs[file], bytes); !wrote.ok()) {
            return fail(std::move(wrote));
        }
        progress.add(bytes.size());
        return true;
    };
    std::optional<disc::SectorPipeline> pipeline;
    {
        // The pipeline's thread leaves the signals sent to the process to this one, which holds
        // them where a step must not be cut in two.
        const signals::Held held(signals::Held::Scope::sent);
        pipeline.emplace(room.bytes(), calls);
    }
    return disc::stream_disc(plan.files, *pipeline) ? Result{} : failure;
}

// The text of each table the call asks for, of the tracks' places on the disc.
std::vector<std::string> track_tables(const Call& call, const disc::DiscPlan& plan) {
    std::vector<DiscTrackPlace> places;
    for (std::size_t i = 0; i < plan.tracks.size(); ++i) {
        const disc::PlannedTrack& track = plan.tracks[i];
        places.push_back(
            {static_cast<unsigned>(i + 1),
             track.kind == disc::TrackKind::audio ? DiscTrackKind::audio : DiscTrackKind::data,
             track.index1(), track.frames() - track.pregap});
    }
    std::vector<std::string> texts;
    for (const char* path : call.tables) {
        texts.push_back(disc_table_text(*table_kind(path), places));
    }
    return texts;
}

// The plan's warnings told, or why there is no disc to write.
Result take_plan(const Call& call, const disc::Planning& planning, Warnings& warnings) {
    if (!planning.plan) {
        return failed(Failure::cannot_make, call.sheet, own_reason(planning.error));
    }
    for (const std::string& warning : planning.warnings) {
        warnings.add(warning);
    }
    return {};
}

// The older disc at the sheet, read before anything is written, while its sheet and TOC are there
// as they were; what stays of it is told.
OlderDisc read_older_disc(const Call& call, const Inputs& inputs, const disc::DiscPlan& plan,
                          Warnings& warnings) {
    std::vector<std::string> written;
    for (const disc::PlannedFile& file : plan.files) {
        written.push_back(file.name);
    }
    OlderDisc older = older_disc_at(inputs.folder, call.sheet, inputs.disc_name, written);
    for (const std::string& warning : older.warnings) {
        warnings.add(warning);
    }
    return older;
}

// The CHD by chdman from the disc's new files; chdman takes a while over a large disc, so a
// terminal is told what it waits for.
Result make_chd(const Call& call, const std::string& chdman, const disc::DiscPlan& plan,
                std::span<const Output> files, const Output& chd) {
    const bool shown = !call.quiet && is_terminal(Stream::errors);
    if (shown) {
        say(Stream::errors, "quarlow-disc: chdman is making " + chd.path);
    }
    const Result made = write_chd(chdman, call.sheet, plan, files, chd);
    if (shown) {
        say(Stream::errors, "\r\033[K");
    }
    return made;
}

Result make_disc(const Call& call, Warnings& warnings) {
    if (const Result kinds = check_table_kinds(call.tables); !kinds.ok()) {
        return kinds;
    }
    Inputs inputs;
    if (const Result read = read_inputs(call, inputs, warnings); !read.ok()) {
        return read;
    }
    const disc::DiscInputs sizes = disc_inputs(call, inputs);
    if (const Result names = judge_names(call, sizes, warnings); !names.ok()) {
        return names;
    }
    disc::Planning planning = disc::plan_disc(sizes);
    if (const Result planned = take_plan(call, planning, warnings); !planned.ok()) {
        return planned;
    }
    const OlderDisc older = read_older_disc(call, inputs, *planning.plan, warnings);
    if (call.strict && warnings.count > 0) {
        return failed(Failure::stopped, {}, {});
    }
    const std::vector<std::string> tables = track_tables(call, *planning.plan);
    // A disc is two files at least, a track's and the sheet: always a set.
    Outputs outputs(program, call.tables.size() + planning.plan->files.size() +
                                 (call.chd != nullptr ? 1 : 0));
    std::optional<std::size_t> chd_at;
    if (const Result opened =
            open_outputs(call, inputs, *planning.plan, older, tables, outputs, chd_at);
        !opened.ok()) {
        return opened;
    }
    // What this machine lacks comes after everything the call itself is refused for, before the
    // first byte is written.
    std::string chdman;
    if (call.chd != nullptr) {
        if (const Result found = find_chdman(call.chd, chdman); !found.ok()) {
            return found;
        }
    }
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (const Result wrote = write_output(
                outputs.all()[i],
                {reinterpret_cast<const std::uint8_t*>(tables[i].data()), tables[i].size()});
            !wrote.ok()) {
            return wrote;
        }
    }
    // The disc's files in the order of the plan's, the CHD apart.
    std::vector<Output> files;
    std::optional<Output> chd;
    for (std::size_t i = tables.size(); i < outputs.all().size(); ++i) {
        if (i == chd_at) {
            chd = outputs.all()[i];
        } else {
            files.push_back(outputs.all()[i]);
        }
    }
    if (const Result wrote = write_files(call, inputs, *planning.plan, files); !wrote.ok()) {
        return wrote;
    }
    if (chd) {
        if (const Result made = make_chd(call, chdman, *planning.plan, files, *chd); !made.ok()) {
            return made;
        }
    }
    // Every file is whole: they take their names, the sheet last, with the signals held from the
    // first name to the last.
    return outputs.commit();
}

} // namespace

int run_quarlow_disc(int argc, char** argv) {
    signals::prepare_process();
    const Arguments arguments = read_arguments(options_table, argc, argv);
    if (arguments.asks == Asks::version) {
        return say_answer(program, version_line);
    }
    if (const auto status = answer_without_run(usage, arguments, argc)) {
        return *status;
    }
    Warnings warnings{program};
    const Result result = make_disc(read_disc_call(arguments), warnings);
    if (result.failure == Failure::stopped) {
        return report_stopped(warnings);
    }
    return result.ok() ? EXIT_SUCCESS : report_failure(program, Stream::output, result);
}

} // namespace quarlow
