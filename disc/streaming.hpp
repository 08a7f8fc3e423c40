// The bytes of a disc's files, written from its plan through the caller's reads and writes, so
// that no file is opened here: each span in turn, and the raw sectors a piece at a time, each
// piece's blocks read into the sectors they go in and encoded there, on a thread of their own
// and on the caller's, a few pieces ahead of the write.
#pragma once

#include "disc/disc_plan.hpp"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <span>

namespace quarlow::disc {

// Each returns false where it failed, the caller keeping why.
struct StreamCalls {
    // Reads the data image's blocks from block first on, every byte, into the user data of the
    // raw sectors in sectors, piece_sectors of them at the most: block i at i * raw_sector_size +
    // user_data_offset. Called on the pipeline's thread and on the streaming thread, perhaps both
    // at once.
    std::function<bool(std::uint64_t first, std::span<std::uint8_t> sectors)> read_blocks;
    // Reads an audio input's samples from byte offset of them on into into, every byte; on the
    // streaming thread.
    std::function<bool(std::size_t input, std::uint64_t offset, std::span<std::uint8_t> into)>
        read_samples;
    // Writes bytes after those written before into the plan's file; on the streaming thread.
    std::function<bool(std::size_t file, std::span<const std::uint8_t> bytes)> write;
};

// Pieces of this many sectors go through a ring of this many: the memory is the same for any
// disc.
inline constexpr std::size_t piece_sectors = 256;
inline constexpr std::size_t ring_pieces = 8;
inline constexpr std::size_t piece_room = piece_sectors * raw_sector_size;
inline constexpr std::size_t streaming_room = ring_pieces * piece_room;

// The raw sectors of runs of spans, through a ring of pieces. Each piece is made on one thread,
// so that its bytes stay in one processor's cache: its blocks read into the sectors they go in,
// and the sectors encoded there; by a thread of the pipeline's own (which lives as long as it
// does and keeps the signal mask of the thread that makes it) and by the streaming thread
// whenever it has nothing to write. The streaming thread writes the pieces in order. Where no
// thread can be had, the streaming thread makes every piece.
class SectorPipeline {
public:
    // room: streaming_room bytes; room and calls outlive the pipeline.
    SectorPipeline(std::span<std::uint8_t> room, const StreamCalls& calls);
    ~SectorPipeline();
    SectorPipeline(const SectorPipeline&) = delete;
    SectorPipeline& operator=(const SectorPipeline&) = delete;

    const StreamCalls& calls() const { return calls_; }
    // The whole room, for the other spans, between runs.
    std::span<std::uint8_t> room() const { return room_; }

    // The sectors of a run of spans into the plan's file, in order; false where a call failed,
    // after which no call of the run is begun.
    bool write_run(std::span<const Sectors> run, std::size_t file);

private:
    enum class State { free, making, made, failed };
    struct Piece {
        std::uint32_t address = 0;
        std::uint32_t count = 0;
        std::uint64_t first_block = 0;
        std::uint32_t blocks = 0; // of the image, the rest zeros
        State state = State::free;
    };
    std::span<std::uint8_t> sectors(std::uint64_t n) const;
    // The next piece of the run where the ring has room for it, now being made; its number.
    std::optional<std::uint64_t> claim();
    // Reads and encodes piece n, the lock given up meanwhile.
    void make(std::uint64_t n, std::unique_lock<std::mutex>& hold);
    void run_thread();

    std::span<std::uint8_t> room_;
    const StreamCalls& calls_;
    std::future<void> thread_;
    bool threaded_ = false;

    // Between the two threads, under the lock: the run being written and how far its pieces are
    // claimed; the ring's pieces, counted over every run, from the oldest not yet written to the
    // newest claimed.
    std::mutex lock_;
    std::condition_variable changed_;
    std::span<const Sectors> run_;
    bool running_ = false;
    std::size_t run_span_ = 0;
    std::uint32_t run_done_ = 0; // of the span's sectors
    Piece ring_[ring_pieces];
    std::uint64_t written_ = 0;
    std::uint64_t claimed_ = 0;
    std::size_t making_ = 0;
    bool stopping_ = false; // a call failed: no piece more is claimed
    bool ending_ = false;
};

// Writes every file of files, each span in turn, through the pipeline's calls and in its room;
// false at the first call that failed, after which nothing more is read or written.
bool stream_disc(std::span<const PlannedFile> files, SectorPipeline& pipeline);

} // namespace quarlow::disc
