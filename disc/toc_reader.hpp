// cdrdao's TOC files read back: every track as the bytes it is made of, in order (zeros, or a piece
// of a file), where its pregap ends, and every file the tracks name. Pure code over the text: no
// file is opened here, so lengths that run to a file's end stay open.
//
// The text is cdrdao's: a header (CD_DA, CD_ROM, CD_ROM_XA, CD_I, CATALOG, CD_TEXT), then each
// TRACK with its flags (COPY, PRE_EMPHASIS, ..., ISRC, CD_TEXT) and its statements: SILENCE, ZERO,
// FILE and AUDIOFILE (a start and a length), DATAFILE (a length), FIFO, START, PREGAP and INDEX.
// A FILE, AUDIOFILE or DATAFILE may put #N before its start, a byte offset into the file. Lengths
// are mm:ss:ff in blocks of the track, or a count of samples (audio) or bytes (data). Comments run
// from // to the end of the line. Names are read as cdrdao reads them: \" is a double quote, a
// backslash and three octal digits the byte they give, and any other backslash a backslash.
#pragma once

#include "disc/track_mode.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarlow::disc {

// A piece of a track, in the bytes of its blocks as the files hold them.
struct TocPart {
    enum class Source {
        zeros, // SILENCE, ZERO, or the zeros of a PREGAP
        file,  // FILE, AUDIOFILE or DATAFILE
        fifo,  // FIFO: a path read as a stream
    };
    Source source = Source::zeros;
    std::string file;         // as the TOC names it, its escapes read; empty for zeros
    std::uint64_t offset = 0; // the first byte taken from the file
    // How many bytes: none where the part runs to the file's end (no length, or a length of 0
    // for FILE and AUDIOFILE).
    std::optional<std::uint64_t> bytes;
    bool operator==(const TocPart&) const = default;
};

struct TocTrack {
    // As the sheet's modes name them: AUDIO, MODE1 (MODE1/2048), MODE1_RAW (MODE1/2352), MODE2
    // and MODE2_FORM_MIX (MODE2/2336), MODE2_FORM1 (MODE2/2048), MODE2_FORM2 (MODE2/2324),
    // MODE2_RAW (MODE2/2352).
    TrackMode mode = TrackMode::audio;
    bool subchannel = false; // RW or RW_RAW: 96 bytes more a block
    std::vector<TocPart> parts;
    // Where INDEX 01 is: after the first pregap_parts parts (a START with no time, or PREGAP), or
    // pregap_frames blocks from the track's start (START mm:ss:ff); 0 and 0 for no pregap.
    std::size_t pregap_parts = 0;
    std::uint32_t pregap_frames = 0;
    // The bytes of one block in the files: the mode's sector, and the sub-channel's.
    std::uint32_t block_size() const;
    bool operator==(const TocTrack&) const = default;
};

struct Toc {
    std::vector<TocTrack> tracks;
    std::vector<std::string> files; // every name of a FILE, AUDIOFILE or DATAFILE, once, in order
    bool operator==(const Toc&) const = default;
};

// Where each statement of a track stands, by its line, counted from 1: for a reader that tells of
// the TOC as it was written.
struct TocTrackLines {
    std::size_t track = 0;          // its TRACK line
    std::size_t start = 0;          // its START or PREGAP line, 0 where it has none
    bool start_timed = false;       // a START with a time, or a PREGAP
    std::vector<std::size_t> parts; // each part's, as TocTrack::parts (a PREGAP's zeros at its own)
    bool operator==(const TocTrackLines&) const = default;
};

// The TOC, or why it cannot be read: "line N: ..." or a word on the whole text; and the lines of
// its tracks' statements, as Toc::tracks.
struct TocReading {
    std::optional<Toc> toc;
    std::string error;
    std::vector<TocTrackLines> lines;
};

TocReading read_toc(std::string_view text);

// The word a TOC names a mode by: "MODE1" for MODE1/2048, "MODE1_RAW" for MODE1/2352, ...; the
// sheet's word for a mode that a TOC has not.
std::string_view toc_mode_word(TrackMode mode);

} // namespace quarlow::disc
