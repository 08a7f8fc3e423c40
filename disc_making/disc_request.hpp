// What a call of quarlow-disc asks of its work: a whole disc from a data image and audio, as a
// CUE sheet and the track files beside it, and a TOC, tables and a CHD where asked; and what the
// program shows of it on the way.
#pragma once

#include "disc/disc_plan.hpp"
#include "disc/players.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace quarlow::disc_making {

struct DiscRequest {
    const char* sheet = nullptr;
    const char* data = nullptr;
    std::vector<const char*> audio; // track 1's first, nullptr for silence
    disc::Layout layout = disc::Layout::split;
    bool toc = false;
    bool second_data_track = false;
    bool strict = false;             // nothing is written where there is a warning
    std::vector<const char*> tables; // of the tracks' places, in the order given
    const char* chd = nullptr;       // a CHD of the disc too, where asked
    // The depfile of every file the call writes on every file it reads, where asked.
    const char* depfile = nullptr;
    // The player the disc is for, where one is named: its layout, unless layout_given, and its
    // TOC or CHD are written, and a layout it does not take is refused.
    const disc::PlayerRules* player = nullptr;
    bool layout_given = false; // --single or --cooked
};

// What the program shows while the disc is made, called on the run's thread; nothing unless the
// program shows it.
class DiscProgress {
public:
    virtual ~DiscProgress() = default;
    // The disc's files, of total bytes, are being written: bytes more after each write, then the
    // end, however the writing ended.
    virtual void writing(std::uint64_t total) { (void)total; }
    virtual void wrote(std::uint64_t bytes) { (void)bytes; }
    virtual void written() {}
    // chdman makes the CHD at path, then it is done, however it ended.
    virtual void making_chd(const std::string& path) { (void)path; }
    virtual void made_chd() {}
};

} // namespace quarlow::disc_making
