/*
 * Opens the files a disc is made of as one set, then fills the disc's own files from the inputs.
 * open_outputs records in DiscOutputs the place each file takes in the set, since tables, depfile
 * and CHD share it with the planned files. write_files knows nothing of those places: it takes
 * open files in the plan's order, and gives stream_disc the calls that read, compare and write the
 * bytes.
 */
#include "disc_making/disc_outputs.hpp"

#include "disc/sector.hpp"
#include "disc_making/disc_chd.hpp"
#include "disc_making/disc_streaming.hpp"
#include "image/layout.hpp"
#include "work/outputs.hpp"

#include <array>

namespace quarlow::disc_making {

using work::Result;

namespace {

// The older disc's files that the new one does not write go with it.
Result retire_older_files(const OlderDisc& older, std::span<const system::Input> refused,
                          system::OutputSet& outputs) {
    for (const std::string& path : older.files) {
        bool output = false;
        // Tables, depfile and CHD count here too, so this runs once the last of them is open;
        // paths are compared as text.
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            output = output || outputs[i].path() == path;
        }
        if (!output) {
            if (const Result retired = work::retire_output(outputs, path, refused); !retired.ok()) {
                return retired;
            }
        }
    }
    return {};
}

// The progress of the writing, told from its start to its end however it ends.
class Telling {
public:
    Telling(DiscProgress& progress, std::uint64_t total) : progress_(progress) {
        progress_.writing(total);
    }
    ~Telling() { progress_.written(); }
    // A copy would tell the end of the writing a second time.
    Telling(const Telling&) = delete;
    Telling& operator=(const Telling&) = delete;

private:
    DiscProgress& progress_;
};

} // namespace

Result open_outputs(const DiscRequest& request, const Inputs& inputs, const disc::DiscPlan& plan,
                    const OlderDisc& older, std::span<const std::string> tables,
                    const std::string& depfile, system::OutputSet& outputs, DiscOutputs& opened) {
    std::vector<system::Input> refused = disc_inputs_refused(inputs);
    // The data images of the older disc join the inputs, so the one list guards both the opening
    // and the retiring.
    refused.insert(refused.end(), older.images.begin(), older.images.end());
    // The tables first, so that the sheet is named last of all.
    for (std::size_t i = 0; i < request.tables.size(); ++i) {
        // Only the text's length is used here; tables must hold a text for each requested path, in
        // the same order.
        if (const Result table = work::open_output(outputs, request.tables[i], refused,
                                                   tables[i].size(), system::Unchanged::kept);
            !table.ok()) {
            return table;
        }
    }
    opened.tables = request.tables.size();
    if (request.depfile != nullptr) {
        opened.depfile = outputs.size();
        if (const Result made = work::open_output(outputs, request.depfile, refused, depfile.size(),
                                                  system::Unchanged::kept);
            !made.ok()) {
            return made;
        }
    }
    for (const disc::PlannedFile& file : plan.files) {
        // The CHD is named with the disc's files, before the sheet.
        if (file.role == disc::FileRole::sheet && request.chd != nullptr) {
            opened.chd = outputs.size();
            if (const Result chd = open_chd(request.chd, refused, outputs); !chd.ok()) {
                return chd;
            }
        }
        // Taken before the open, which adds the file at the end. With two tables, a depfile, two
        // tracks and a CHD, the tracks are 3 and 4, the CHD 5 and the sheet 6, so files holds 3,
        // 4, 6.
        opened.files.push_back(outputs.size());
        if (const Result made = work::open_output(outputs, inputs.folder + file.name, refused,
                                                  file.bytes(), system::Unchanged::kept);
            !made.ok()) {
            return made;
        }
    }
    return retire_older_files(older, refused, outputs);
}

Result write_files(const DiscRequest& request, const Inputs& inputs, const disc::DiscPlan& plan,
                   std::span<system::OutputFile* const> files, DiscProgress& progress) {
    std::uint64_t total = 0;
    // Tables, depfile and CHD are left out, as the write call below counts the plan's files alone.
    for (const disc::PlannedFile& file : plan.files) {
        total += file.bytes();
    }
    const Telling telling(progress, total);
    StreamCalls calls;
    // This call, read_samples and compare may run on the pipeline's thread and on this one at
    // once, so they change nothing shared; write runs on this thread only.
    calls.read_blocks = [&](std::uint64_t first, std::span<std::uint8_t> sectors) {
        // A piece at the most, as the pipeline hands them out.
        std::array<std::span<std::uint8_t>, piece_sectors> blocks;
        const std::size_t count = sectors.size() / disc::raw_sector_size;
        for (std::size_t i = 0; i < count; ++i) {
            // Blocks land where the sector keeps its user data, so encoding needs no copy. With
            // Mode 1's 2352-byte sectors and data from byte 16, block 2 starts at 4720.
            blocks[i] = sectors.subspan(i * disc::raw_sector_size + disc::user_data_offset,
                                        image::block_size);
        }
        return inputs.data.read_image_blocks(first, std::span(blocks).first(count));
    };
    calls.read_samples = [&](std::size_t input, std::uint64_t offset,
                             std::span<std::uint8_t> into) {
        const AudioInput& source = inputs.audio[input];
        // The offset counts from the first sample: where samples start at byte 44, offset 1000
        // reads from 1044.
        return work::read_exactly_at(source, source.offset + offset, std::span(&into, 1));
    };
    calls.compare = [&](std::size_t file, std::uint64_t offset,
                        std::span<const std::uint8_t> bytes) {
        return files[file]->compare_ahead(offset, bytes);
    };
    calls.write = [&](std::size_t file, std::uint64_t offset, std::span<const std::uint8_t> bytes,
                      std::uint64_t equal) {
        Result wrote = work::write_output(*files[file], bytes, {offset, equal});
        // The whole piece counts, bytes found equal included, so a full run adds up to the total.
        if (wrote.ok()) {
            progress.wrote(bytes.size());
        }
        return wrote;
    };
    // stream_disc numbers files by their place in the plan, so files must match it one for one. It
    // waits for its thread before returning, which keeps the captured references valid.
    return stream_disc(plan.files, calls, request.sheet);
}

} // namespace quarlow::disc_making
