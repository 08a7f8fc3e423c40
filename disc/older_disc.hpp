// The files of an older disc that a new one written at its sheet's name takes the place of: those
// of its sheet and its TOC where each is one that this program writes for that sheet, and never a
// file of a sheet or a TOC made otherwise, which stays, with why. Pure code over their texts.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarlow::disc {

// Whether name is one that a disc named disc_name gives one of its files: "DISC (Track NN).bin"
// or "DISC (Track NN).cdr" for a track from 01 to 99, "DISC.bin", or "DISC.toc"; in a folder
// that ignores case, as it compares names, the letters A to Z in either case.
bool in_disc_naming(std::string_view disc_name, std::string_view name, bool ignore_case = false);

// A sheet or a TOC beside it that is none this program writes for the sheet: why, and the files
// it names in the disc's naming that are no file of the older disc, which stay (the TOC itself
// stays too); a TOC's leave out those that the sheet's doubt names. A name is as it is in the
// sheet's folder: "./d (Track 01).bin" is "d (Track 01).bin".
struct OlderDiscDoubt {
    enum class Text { sheet, toc };
    Text text = Text::sheet;
    std::string why;                // "it has no data track"
    std::vector<std::string> names; // in the order it names them
    // For a TOC beside a sheet of this program's, the copies of the audio that the TOC of the
    // sheet's disc names and this one does not: this program's, which stay with it.
    std::vector<std::string> beside = {};
    // Whether a new disc that writes a TOC takes the place of this one, as it takes that of a
    // sheet made otherwise at the sheet's name: a TOC beside a sheet of this program's, as an
    // older version's TOC of that disc, or the program's own TOC edited, is. A TOC beside a sheet
    // made otherwise, or where no sheet is, may be of the user's own disc: no new disc writes
    // over it. The files that a sheet or a TOC made otherwise names may be the user's own, all
    // of them: no new disc writes over them.
    bool replaced = false;
    // The files it names by other names than the disc's (an absolute path, a folder, ".."): where
    // one is a file that the new disc writes, by another name, the disc is refused as for names.
    std::vector<std::string> elsewhere = {};
    bool operator==(const OlderDiscDoubt&) const = default;
};

struct OlderDiscNames {
    // The names, in the sheet's folder, of the older disc's own files: where the sheet is one that
    // this program writes (for some inputs, in some layout, under this disc's name), the files of
    // its tracks (never a cooked sheet's data image, the user's own); and where the TOC is the
    // one it writes for that sheet too, the TOC and its copies of the audio.
    std::vector<std::string> files;
    // The files whose tracks the sheet reads as anything but raw sectors: a cooked sheet's data
    // image, the user's own, which no file of a new disc may be.
    std::vector<std::string> images;
    // The sheet, and the TOC where there is one, that is none this program writes for the sheet.
    std::vector<OlderDiscDoubt> doubts;
};

// The size of a file that the sheet names in the disc's naming, in the sheet's folder, where a
// regular file is there.
using FileSize = std::function<std::optional<std::uint64_t>(const std::string& name)>;

// The files of the older disc named disc_name whose sheet's text is sheet, where a sheet is
// there, and whose TOC's text, where one is there, is toc. None where no sheet is there or it
// cannot be read, and no doubt but of the TOC.
// The TOC's tracks are held to the lengths of the sheet's track files that file_size finds (a
// split disc's files, the last track of a disc in one file): a TOC of other lengths is another
// disc's.
OlderDiscNames older_disc_names(std::string_view disc_name, std::optional<std::string_view> sheet,
                                std::optional<std::string_view> toc, bool ignore_case = false,
                                const FileSize& file_size = {});

} // namespace quarlow::disc
