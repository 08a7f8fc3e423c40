// The files of an older disc that a new one written at its sheet's name takes the place of: those
// that its sheet and its TOC name in the disc's own naming. Pure code over their texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarlow::disc {

// Whether name is one that a disc named disc_name gives one of its files: "DISC (Track NN).bin"
// or "DISC (Track NN).cdr" for a track from 01 to 99, "DISC.bin", or "DISC.toc"; in a folder
// that ignores case, as it compares names, the letters A to Z in either case.
bool in_disc_naming(std::string_view disc_name, std::string_view name, bool ignore_case = false);

struct OlderDiscNames {
    // The names, in the sheet's folder, of the older disc's own files. They are the sheet's files
    // in the disc's naming that hold raw sectors alone, as the disc's own files do (so that a
    // data image named as a cooked sheet's data track, which is the user's own, is never among
    // them); and, where the TOC is that disc's (every file its data tracks take is one of the
    // sheet's), the TOC itself and its files in the disc's naming that hold raw sectors alone.
    std::vector<std::string> files;
    // The files whose tracks the sheet reads as anything but raw sectors: a cooked sheet's data
    // image, the user's own, which no file of a new disc may be.
    std::vector<std::string> images;
};

// The files of the older disc named disc_name whose sheet's text is sheet and whose TOC's text,
// where it has one, is toc. None where the sheet cannot be read; a TOC that cannot be read is no
// file of the disc.
OlderDiscNames older_disc_names(std::string_view disc_name, std::string_view sheet,
                                std::optional<std::string_view> toc, bool ignore_case = false);

} // namespace quarlow::disc
