#include "disc_making/disc_inputs.hpp"

#include "disc/raw_track.hpp"
#include "disc/wav.hpp"
#include "disc_making/audio_hint.hpp"
#include "image/boot_checks.hpp"
#include "image/layout.hpp"
#include "system/path.hpp"
#include "text/letter_case.hpp"
#include "text/shell_word.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace quarlow::disc_making {

namespace file_system = system::file_system;
namespace path = system::path;
using work::failed;
using work::Failure;
using work::Result;

namespace {

constexpr std::string_view raw_audio_endings[] = {".raw", ".pcm", ".cdda", ".bin"};
// A sample of CD audio: 16 bits for each of the two channels.
constexpr std::uint64_t cd_sample_size = 4;

// A file's bytes read at an offset, as disc/ reads them; failure keeps why a read failed.
disc::ReadAt reader_of(const work::Source& source, system::Error& failure) {
    return [&source, &failure](std::uint64_t offset, std::span<std::uint8_t> into) {
        std::size_t got = 0;
        if (const system::Error error = file_system::read_at(source.file, offset, into, got);
            error.failed()) {
            failure = error;
        }
        return got;
    };
}

// Opened without waiting: a FIFO with no writer, or a device, is refused at once.
Result open_audio_file(const std::string& path, AudioInput& source) {
    const auto no_regular_file = [](const file_system::Entry&) {
        return std::string("it is no regular file");
    };
    if (const Result opened = work::open_regular_input(path, source, no_regular_file);
        !opened.ok()) {
        return opened;
    }
    source.size = source.entry.size;
    return {};
}

// Whether the raw audio that begins with start is the program that the data image holds from
// block 2: its first block (the whole file, where it is shorter) is the same, and not all zero,
// as silence is.
bool is_the_program(std::span<const std::uint8_t> start,
                    const disc_reading::DataTrackReader& data) {
    const auto first = start.first(std::min(start.size(), image::block_size));
    std::vector<std::uint8_t> program(first.size());
    std::size_t got = 0;
    return !first.empty() && std::ranges::any_of(first, [](std::uint8_t b) { return b != 0; }) &&
           !file_system::read_at(data.source().file, image::rom_data_offset, program, got)
                .failed() &&
           got == program.size() && std::ranges::equal(first, program);
}

// Why raw audio is refused where it is the program that the data image holds from block 2, or of a
// length that is no whole number of samples, and then what it looks like.
std::string raw_audio_refusal(const AudioInput& source, std::span<const std::uint8_t> start,
                              const disc_reading::DataTrackReader& data) {
    const std::string program = "it is the program that " + data.source().path +
                                " holds from block 2, which its data track carries already";
    const bool whole = source.size % cd_sample_size == 0;
    if (whole) {
        return is_the_program(start, data) ? program + ", not raw CD audio" : std::string();
    }
    const std::string reason = "it has " + std::to_string(source.size) +
                               " bytes, no whole number of the " + std::to_string(cd_sample_size) +
                               "-byte samples (16-bit stereo) that raw CD audio is made of; ";
    if (is_the_program(start, data)) {
        return reason + program;
    }
    return reason + "where it is a program or other data, it goes on the disc inside the data "
                    "image, by quarlow (as the ROM, or with --add)";
}

// An audio input, inputs[which] of the call's: a WAV file by its content, else raw CD audio by its
// name, of whole samples; anything else is refused with what it is and, for audio, the command
// that converts it. data is the disc's data image.
Result open_audio(std::span<const std::string> inputs, std::size_t which,
                  const disc_reading::DataTrackReader& data, AudioInput& source) {
    const std::string& path = inputs[which];
    if (const Result opened = open_audio_file(path, source); !opened.ok()) {
        return opened;
    }
    system::Error read_error;
    const auto wav = disc::read_wav(reader_of(source, read_error), source.size);
    if (read_error.failed()) {
        return failed(Failure::cannot_read, path, read_error);
    }
    if (wav.samples) {
        source.offset = wav.samples->offset;
        source.size = wav.samples->size;
        return {};
    }
    std::array<std::uint8_t, image::boot_area_size> start{};
    const auto got = std::span(start).first(reader_of(source, read_error)(0, start));
    if (read_error.failed()) {
        return failed(Failure::cannot_read, path, read_error);
    }
    // A data image given as audio, whatever its name: no raw audio carries a boot area.
    if (image::looks_like_data_track(got)) {
        return failed(Failure::not_audio, path,
                      system::own_reason("it is a data image, not audio: a disc takes its data "
                                         "image once, as DATA.iso, before the audio"));
    }
    // A disc's track of raw data sectors, as a split disc's data track file holds it: no audio
    // begins with a Mode 1 sector.
    if (!wav.is_wav && disc::begins_as_raw_data_track(reader_of(source, read_error), source.size)) {
        return failed(Failure::not_audio, path,
                      system::own_reason("it is a data track of raw 2352-byte sectors, not audio: "
                                         "a disc takes its data image once, as DATA.iso, before "
                                         "the audio"));
    }
    if (read_error.failed()) {
        return failed(Failure::cannot_read, path, read_error);
    }
    if (!wav.is_wav && std::ranges::any_of(raw_audio_endings, [&](std::string_view e) {
            return text::ends_in_any_case(path, e);
        })) {
        if (const std::string refusal = raw_audio_refusal(source, got, data); !refusal.empty()) {
            return failed(Failure::not_audio, path, system::own_reason(refusal));
        }
        return {}; // the whole file is samples
    }
    const auto kind = audio_kind(got);
    const std::string_view words = audio_kind_words(kind);
    return failed(
        Failure::not_audio, path,
        system::own_reason("it is " + (words.empty() ? wav.error : std::string(words)) +
                           "; CD audio is 16-bit stereo PCM at 44,100 Hz, as this makes it: " +
                           conversion_command(inputs, which, kind, work::something_at)));
}

// The data image: a track of raw sectors is refused, as is one of no whole number of blocks; the
// warnings are those quarlow-info gives of its boot area.
Result check_data_image(const DiscRequest& request, disc_reading::DataTrackReader& data,
                        work::Warnings& warnings) {
    if (const Result opened = data.open_data_image(request.data); !opened.ok()) {
        return opened;
    }
    std::array<std::uint8_t, image::boot_area_size> area{};
    std::ranges::copy(data.start(), area.begin());
    if (const auto audio = audio_by_its_tag(data.start())) {
        return failed(Failure::not_data, request.data,
                      system::own_reason("it is " + std::string(*audio) +
                                         ", audio, not a data image: the data image comes first, "
                                         "the audio after it"));
    }
    // A sheet or a TOC padded with zeros to whole blocks is told by its text before them.
    const std::span<const std::uint8_t> start = data.start();
    const std::span<const std::uint8_t> text =
        start.first(static_cast<std::size_t>(std::ranges::find(start, 0) - start.begin()));
    if (const auto container = disc_reading::text_or_chd_container(
            text.empty() || text.size() == start.size() ? start : text, request.data)) {
        const char* what = *container == disc_reading::Container::chd         ? "a CHD"
                           : *container == disc_reading::Container::cue_sheet ? "a CUE sheet"
                                                                              : "a cdrdao TOC";
        return failed(
            Failure::not_data, request.data,
            system::own_reason(std::string("it is ") + what +
                               ", a disc, not a data image: give the image quarlow "
                               "made, which quarlow-info names as the disc's data track"));
    }
    if (data.container() == disc_reading::Container::raw_track) {
        return failed(
            Failure::not_data, request.data,
            system::own_reason("it is a track of raw 2352-byte sectors, as a disc's track file "
                               "holds it, not a data image of 2048-byte blocks: give the image "
                               "quarlow made, or take the track's blocks out of it first, as "
                               "bchunk does from a disc of one file (bchunk DISC.bin DISC.cue "
                               "NAME, with the DISC.bin and DISC.cue of --single; Debian's "
                               "bchunk), then cut what it writes to the size quarlow-info "
                               "gives of the track, as it keeps the zeros after the image"));
    }
    const std::uint64_t size = data.source().entry.size;
    if (size < image::boot_area_size || size % image::block_size != 0) {
        return failed(
            Failure::not_data, request.data,
            system::own_reason(
                "it has " + std::to_string(size) + " bytes, " +
                (size < image::boot_area_size
                     ? "fewer than the " + std::to_string(image::boot_area_size) + " of a boot area"
                     : "no whole number of 2048-byte blocks")));
    }
    for (const std::string& warning : image::boot_warnings(area, size)) {
        warnings.add(warning);
    }
    return {};
}

// The sheet's folder and name, and the disc's name from it. The disc's files go beside the
// sheet's name; a link there would put the sheet where it leads, beside the files of another
// disc.
Result take_sheet_name(const DiscRequest& request, Inputs& inputs) {
    const std::string sheet = request.sheet;
    inputs.folder = sheet.substr(0, path::folder_length(sheet));
    inputs.sheet_name = sheet.substr(inputs.folder.size());
    const auto name = disc::disc_name_of(inputs.sheet_name);
    if (!name.error.empty()) {
        return failed(Failure::cannot_make, sheet, system::own_reason(name.error));
    }
    inputs.disc_name = name.name;
    file_system::Folder folder;
    std::string sheet_name;
    file_system::Entry entry;
    if (!file_system::open_folder_of(sheet, folder, sheet_name).failed() &&
        !file_system::look_at(folder, sheet_name, entry).failed() && entry.symbolic_link) {
        return failed(Failure::cannot_create, sheet,
                      system::own_reason("it is a symbolic link, and a disc's files go beside "
                                         "its sheet: name the sheet where the link leads, or "
                                         "another name"));
    }
    return {};
}

} // namespace

Result read_inputs(const DiscRequest& request, Inputs& inputs, work::Warnings& warnings) {
    if (const Result named = take_sheet_name(request, inputs); !named.ok()) {
        return named;
    }
    if (const Result checked = check_data_image(request, inputs.data, warnings); !checked.ok()) {
        return checked;
    }
    // Every input's path, so that no hint writes over one of them.
    std::vector<std::string> paths;
    for (const char* audio : request.audio) {
        paths.emplace_back(audio != nullptr ? audio : request.data);
    }
    paths.emplace_back(request.data);
    inputs.audio.resize(request.audio.size());
    for (std::size_t i = 0; i < request.audio.size(); ++i) {
        if (request.audio[i] != nullptr) {
            if (const Result opened = open_audio(paths, i, inputs.data, inputs.audio[i]);
                !opened.ok()) {
                return opened;
            }
        }
    }
    return {};
}

disc::DiscInputs plan_inputs(const DiscRequest& request, const Inputs& inputs) {
    disc::DiscInputs sizes;
    for (const AudioInput& source : inputs.audio) {
        sizes.audio_bytes.push_back(source.file.is_open() ? source.size : 0);
    }
    const work::Source& data = inputs.data.track_source();
    sizes.data_blocks = data.entry.size / image::block_size;
    sizes.second_data_track = request.second_data_track;
    sizes.layout = request.layout;
    sizes.toc = request.toc;
    sizes.first_track_given = inputs.audio[0].file.is_open();
    sizes.sheet_name = inputs.sheet_name;
    sizes.data_name = path::reached_from(inputs.folder, request.data, data.entry.identity);
    return sizes;
}

Result judge_names(const DiscRequest& request, const disc::DiscInputs& sizes,
                   work::Warnings& warnings) {
    const bool cooked = request.layout == disc::Layout::cooked;
    if (cooked && !disc::quotable(sizes.data_name)) {
        return failed(Failure::cannot_make, request.sheet,
                      system::own_reason("the sheet would name the image as " +
                                         text::shell_word(sizes.data_name) +
                                         ", which holds a character that a CUE sheet cannot "
                                         "quote"));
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
                     std::string(request.data) + " for it");
    }
    return {};
}

std::vector<system::Input> disc_inputs_refused(const Inputs& inputs) {
    std::vector<const work::Source*> sources = {&inputs.data.track_source()};
    for (const AudioInput& source : inputs.audio) {
        if (source.file.is_open()) {
            sources.push_back(&source);
        }
    }
    return work::refused_inputs("disc", sources);
}

} // namespace quarlow::disc_making
