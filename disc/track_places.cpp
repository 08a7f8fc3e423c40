/*
 * Turns a CUE sheet or a TOC, with the lengths of its files, into runs that tie bytes of a file to
 * addresses of the disc. For a sheet the walk goes file by file and track by track, carrying a
 * byte position, the frames that no file holds and the frames of the files before. For a TOC it
 * goes track by track and lays the parts of each end to end. Both refuse a track that ends past
 * largest_disc_blocks, and an error drops the runs gathered so far.
 */
#include "disc/track_places.hpp"

#include "disc/cd.hpp"

#include <algorithm>

namespace quarlow::disc {

namespace {

std::string track_name(unsigned number) {
    return "track " + std::to_string(number);
}

// The runs, or the error alone.
TrackPlacing refused(std::string error) {
    return {{}, std::move(error)};
}

// Whether a run ends within the addresses that a disc has.
bool within_disc(std::uint64_t address, std::uint64_t sectors) {
    return address + sectors <= largest_disc_blocks;
}

// The first frame of a sheet's track that its file holds: INDEX 00's, else INDEX 01's.
std::uint32_t first_stored(const CueTrack& track) {
    // The argument of value_or is evaluated even where INDEX 00 is set, so a track must have its
    // INDEX 01 before it comes here.
    return track.index0.value_or(*track.index1);
}

} // namespace

TrackPlacing place_sheet_tracks(const CueSheet& sheet,
                                std::span<const std::optional<std::uint64_t>> file_bytes,
                                std::optional<TrackMode> up_to_last) {
    const auto& tracks = sheet.tracks;
    // The last track whose file's length is needed: every file's up to its own.
    std::size_t needed = tracks.size();
    if (up_to_last) {
        // Stays 0 where no track has the mode: then no length is required, and placing stops
        // quietly at the first file of unknown length.
        needed = 0;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            if (tracks[i].mode == *up_to_last) {
                needed = i + 1;
            }
        }
    }
    TrackPlacing placing;
    std::uint64_t disc_frames = 0; // before the file: its files' frames, and those of no file
    for (std::size_t first = 0; first < tracks.size();) {
        const std::size_t file = tracks[first].file;
        std::size_t end = first;
        // Only neighbouring tracks of the same file form a group, and the byte position starts
        // anew with each group.
        while (end < tracks.size() && tracks[end].file == file) {
            ++end;
        }
        if (file >= file_bytes.size() || !file_bytes[file]) {
            if (first < needed) {
                const CueFile& named = sheet.files[file];
                return refused("the length of \"" + named.name + "\" (" + named.type +
                               ") is not known, and it holds " + track_name(tracks[first].number) +
                               " or comes before it");
            }
            // Later files cannot be placed either, as their addresses build on this length; the
            // runs found so far are the answer.
            return placing;
        }
        const std::uint64_t bytes = *file_bytes[file];
        std::uint64_t begins = 0;   // the track's first stored byte in the file
        std::uint64_t unstored = 0; // frames of the file's PREGAP and POSTGAP lines so far
        std::uint64_t file_frames = 0;
        for (std::size_t i = first; i < end; ++i) {
            const CueTrack& track = tracks[i];
            const std::uint32_t size = sector_size(track.mode);
            if (i > first) {
                const CueTrack& before = tracks[i - 1];
                // With the earlier track's INDEX 00 no later than its INDEX 01, this keeps the
                // unsigned subtraction below from wrapping.
                if (first_stored(track) < *before.index1) {
                    return refused(track_name(track.number) + " begins before the track before it");
                }
                // The frames between the two starts belong to the track before, so they count in
                // its sector size: 1000 frames of MODE1/2048 move an audio track to byte
                // 2,048,000.
                begins += std::uint64_t{first_stored(track) - first_stored(before)} *
                          sector_size(before.mode);
            } else {
                begins = std::uint64_t{first_stored(track)} * size;
            }
            // Must come before bytes - begins is taken, which would wrap. A track that begins
            // exactly at the end passes, with a run of 0 sectors.
            if (begins > bytes) {
                return refused(track_name(track.number) + " begins past the end of its file");
            }
            // Added before the address is taken, so that a PREGAP moves its own track; the POSTGAP
            // is added after it and moves only what follows.
            unstored += track.pregap;
            std::uint64_t stored_bytes = 0;
            std::uint64_t frames = 0; // of the file, to this track's end
            if (i + 1 < end) {
                const std::uint32_t next = first_stored(tracks[i + 1]);
                // Where the next track starts before this one, the maximum makes the length 0
                // instead of a wrapped number.
                frames = std::max(next, first_stored(track));
                stored_bytes = std::uint64_t{frames - first_stored(track)} * size;
                // The limit bites only where the file ends before the next track's start, and the
                // next round then refuses that track.
                stored_bytes = std::min(stored_bytes, bytes - begins);
            } else {
                stored_bytes = bytes - begins;
                // Rounded up, while run.sectors is rounded down: 2353 bytes of audio hold 1 whole
                // sector but take 2 frames of the disc.
                frames = first_stored(track) + (stored_bytes + size - 1) / size;
            }
            StoredRun run;
            run.track = track.number;
            run.mode = track.mode;
            run.file = file;
            run.offset = begins;
            run.sectors = stored_bytes / size;
            // After a file of 1000 frames, a track with a PREGAP of 150 and its INDEX 01 at 0 gets
            // 1000 + 150 + 0 = 1150.
            const std::uint64_t address = disc_frames + unstored + first_stored(track);
            if (!within_disc(address, frames - first_stored(track) + track.postgap)) {
                return refused(track_name(track.number) +
                               " ends past the 100 minutes of a disc's addresses");
            }
            run.address = static_cast<std::uint32_t>(address);
            // INDEX 00 at 1000 and INDEX 01 at 1150 give -150; without an INDEX 00 it is 0.
            run.block = -static_cast<std::int64_t>(*track.index1 - first_stored(track));
            placing.runs.push_back(run);
            unstored += track.postgap;
            file_frames = frames;
        }
        disc_frames += file_frames + unstored;
        first = end;
    }
    return placing;
}

TrackPlacing place_toc_tracks(const Toc& toc,
                              std::span<const std::optional<std::uint64_t>> file_sizes) {
    TrackPlacing placing;
    std::uint64_t start = 0; // of the track, on the disc
    for (std::size_t t = 0; t < toc.tracks.size(); ++t) {
        const TocTrack& track = toc.tracks[t];
        const auto number = static_cast<unsigned>(t + 1);
        const std::uint32_t block = track.block_size();
        // Each part's bytes, known or told by its file's size.
        std::vector<std::uint64_t> lengths;
        // Lengths are gathered for the whole track first, because the pregap, and with it INDEX
        // 01, must be known before the first run gets its block.
        for (const TocPart& part : track.parts) {
            if (part.bytes) {
                lengths.push_back(*part.bytes);
                continue;
            }
            const auto named = std::ranges::find(toc.files, part.file);
            const auto file = static_cast<std::size_t>(named - toc.files.begin());
            if (part.source != TocPart::Source::file || file >= file_sizes.size() ||
                !file_sizes[file]) {
                return refused("the length of \"" + part.file + "\" is not known, and " +
                               track_name(number) + " runs to its end");
            }
            // An offset at or past the end of the file gives a length of 0 rather than a wrapped
            // one.
            lengths.push_back(*file_sizes[file] > part.offset ? *file_sizes[file] - part.offset
                                                              : 0);
        }
        std::uint64_t pregap = track.pregap_frames;
        for (std::size_t i = 0; i < track.pregap_parts && i < lengths.size(); ++i) {
            pregap += lengths[i] / block;
        }
        // The pregap moves only INDEX 01, not the parts, which are laid from start: with 150
        // blocks of pregap the first part has block -150.
        const std::uint64_t index1 = start + pregap;
        std::uint64_t at = 0; // bytes of the track before the part
        for (std::size_t i = 0; i < track.parts.size(); ++i) {
            const TocPart& part = track.parts[i];
            // Parts from other sources give no run, but their bytes still move the parts after
            // them.
            if (part.source == TocPart::Source::file) {
                const auto named = std::ranges::find(toc.files, part.file);
                StoredRun run;
                run.track = number;
                run.mode = track.mode;
                run.subchannel = track.subchannel;
                run.file = static_cast<std::size_t>(named - toc.files.begin());
                run.offset = part.offset;
                run.sectors = lengths[i] / block;
                const std::uint64_t address = start + at / block;
                // The disc's limit is checked only after the whole track, so an address past it is
                // held to the limit here for the cast; the refusal below then drops the run.
                run.address = static_cast<std::uint32_t>(std::min(address, largest_disc_blocks));
                run.block = static_cast<std::int64_t>(address) - static_cast<std::int64_t>(index1);
                placing.runs.push_back(run);
            }
            // Counted in bytes, so that a part may end inside a sector: two parts of 1176 bytes
            // make one block of 2352, and only the track's end is rounded up.
            at += lengths[i];
        }
        start += (at + block - 1) / block;
        if (start > largest_disc_blocks) {
            return refused(track_name(number) + " ends past the 100 minutes of a disc's addresses");
        }
    }
    return placing;
}

} // namespace quarlow::disc
