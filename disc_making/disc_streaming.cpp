#include "disc_making/disc_streaming.hpp"

#include "disc/sector.hpp"
#include "system/buffer.hpp"
#include "system/signals.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

namespace quarlow::disc_making {

using disc::raw_sector_size;
using disc::Sectors;
using disc::user_data_offset;
using disc::user_data_size;
using work::Result;

namespace {

constexpr std::size_t piece_room = piece_sectors * raw_sector_size;

// The first failure of the calls, which a read on the pipeline's thread may meet at the same time
// as a call on the caller's; each call says whether it worked.
class FirstFailure {
public:
    bool keep(Result result) {
        if (result.ok()) {
            return true;
        }
        const std::lock_guard hold(lock_);
        if (failure_.ok()) {
            failure_ = std::move(result);
        }
        return false;
    }
    Result take() { return std::move(failure_); }

private:
    std::mutex lock_;
    Result failure_;
};

// The calls as the pipeline makes them: each true where it worked, its failure kept.
struct PipelineCalls {
    const StreamCalls& calls;
    FirstFailure& failure;

    bool read_blocks(std::uint64_t first, std::span<std::uint8_t> sectors) const {
        return failure.keep(calls.read_blocks(first, sectors));
    }
    bool read_samples(std::size_t input, std::uint64_t offset, std::span<std::uint8_t> into) const {
        return failure.keep(calls.read_samples(input, offset, into));
    }
    std::uint64_t compare(std::size_t file, std::uint64_t offset,
                          std::span<const std::uint8_t> bytes) const {
        return calls.compare ? calls.compare(file, offset, bytes) : 0;
    }
    bool write(std::size_t file, std::uint64_t offset, std::span<const std::uint8_t> bytes,
               std::uint64_t equal = 0) const {
        return failure.keep(calls.write(file, offset, bytes, equal));
    }
};

// What a piece of the ring holds: raw sectors, the first blocks of them the image's, or an audio
// input's samples from offset on, in the order the file takes them.
struct SamplesPiece {
    std::size_t input = 0;
    std::uint64_t offset = 0;
    std::size_t bytes = 0;
    disc::SampleOrder order = disc::SampleOrder::little_endian;
};
using PieceJob = std::variant<Sectors, SamplesPiece>;

std::size_t job_bytes(const PieceJob& job) {
    return std::holds_alternative<Sectors>(job) ? std::get<Sectors>(job).count * raw_sector_size
                                                : std::get<SamplesPiece>(job).bytes;
}

// Whether a span goes through the ring of pieces: the sectors and the samples, which are read
// (and the sectors encoded) ahead of the write on both threads.
bool through_pieces(const disc::Span& span) {
    return std::holds_alternative<Sectors>(span) ||
           std::holds_alternative<disc::AudioSamples>(span);
}

// The pieces of runs of spans of sectors and samples, through a ring. Each piece is made on one
// thread, so that its bytes stay in one processor's cache: its blocks read into the sectors they
// go in and the sectors encoded there, or its samples read and, for cdrdao, swapped, then
// compared with the older file's bytes where its file is compared; by a thread of the pipeline's
// own (which lives as long as it does and keeps the signal mask of the thread that
// makes it) and by the streaming thread whenever it has nothing to write. The streaming thread
// writes the pieces in order. Where no thread can be had, the streaming thread makes every piece.
class SectorPipeline {
public:
    // room: streaming_room bytes; room and calls outlive the pipeline.
    SectorPipeline(std::span<std::uint8_t> room, const PipelineCalls& calls);
    ~SectorPipeline();
    SectorPipeline(const SectorPipeline&) = delete;
    SectorPipeline& operator=(const SectorPipeline&) = delete;

    const PipelineCalls& calls() const { return calls_; }
    // The whole room, for the other spans, between runs.
    std::span<std::uint8_t> room() const { return room_; }

    // The pieces of a run of spans of sectors and samples into the plan's file, from byte offset
    // of it on, in order; false where a call failed, after which no call of the run is begun.
    bool write_run(std::span<const disc::Span> run, std::size_t file, std::uint64_t offset);

private:
    enum class State { free, making, made, failed };
    struct Piece {
        PieceJob job;
        std::uint64_t offset = 0; // in the file
        std::uint64_t equal = 0;  // its bytes, from the first, that the older file holds alike
        State state = State::free;
    };
    std::span<std::uint8_t> piece_room_of(std::uint64_t n) const;
    // The next piece of the run where the ring has room for it, now being made; its number.
    std::optional<std::uint64_t> claim();
    // Reads, and encodes or swaps, piece n, the lock given up meanwhile.
    void make(std::uint64_t n, std::unique_lock<std::mutex>& hold);
    bool make_job(const PieceJob& job, std::span<std::uint8_t> slots) const;
    void run_thread();

    std::span<std::uint8_t> room_;
    const PipelineCalls& calls_;
    std::future<void> thread_;
    bool threaded_ = false;

    // Between the two threads, under the lock: the run being written and how far its pieces are
    // claimed (sectors of a span of them, bytes of one of samples); the ring's pieces, counted
    // over every run, from the oldest not yet written to the newest claimed.
    std::mutex lock_;
    std::condition_variable changed_;
    std::span<const disc::Span> run_;
    std::size_t run_file_ = 0;
    std::uint64_t run_offset_ = 0; // in the file, of the next piece claimed
    bool running_ = false;
    std::size_t run_span_ = 0;
    std::uint64_t run_done_ = 0;
    Piece ring_[ring_pieces];
    std::uint64_t written_ = 0;
    std::uint64_t claimed_ = 0;
    std::size_t making_ = 0;
    bool stopping_ = false; // a call failed: no piece more is claimed
    bool ending_ = false;
};

SectorPipeline::SectorPipeline(std::span<std::uint8_t> room, const PipelineCalls& calls)
    : room_(room), calls_(calls) {
    // Where no thread can be had, the task is deferred: it never runs.
    thread_ = std::async(std::launch::async | std::launch::deferred, [this] { run_thread(); });
    threaded_ = thread_.wait_for(std::chrono::seconds(0)) != std::future_status::deferred;
}

SectorPipeline::~SectorPipeline() {
    if (threaded_) {
        {
            const std::lock_guard hold(lock_);
            ending_ = true;
        }
        changed_.notify_all();
        thread_.wait();
    }
}

std::span<std::uint8_t> SectorPipeline::piece_room_of(std::uint64_t n) const {
    return room_.subspan(n % ring_pieces * piece_room, piece_room);
}

std::optional<std::uint64_t> SectorPipeline::claim() {
    if (!running_ || stopping_ || claimed_ - written_ == ring_pieces) {
        return std::nullopt;
    }
    // The pieces of the run in order, none across two spans.
    const auto span_done = [this] {
        const disc::Span& span = run_[run_span_];
        return std::holds_alternative<Sectors>(span)
                   ? run_done_ == std::get<Sectors>(span).count
                   : run_done_ == std::get<disc::AudioSamples>(span).bytes;
    };
    while (run_span_ < run_.size() && span_done()) {
        ++run_span_;
        run_done_ = 0;
    }
    if (run_span_ == run_.size()) {
        return std::nullopt;
    }
    Piece& piece = ring_[claimed_ % ring_pieces];
    if (const auto* s = std::get_if<Sectors>(&run_[run_span_])) {
        const auto done = static_cast<std::uint32_t>(run_done_);
        Sectors part;
        part.address = s->address + done;
        part.count = std::min<std::uint32_t>(s->count - done, piece_sectors);
        part.first_block = s->first_block + done;
        part.blocks = done < s->blocks ? std::min(part.count, s->blocks - done) : 0;
        run_done_ += part.count;
        piece.job = part;
    } else {
        const auto& samples = std::get<disc::AudioSamples>(run_[run_span_]);
        const auto bytes = static_cast<std::size_t>(
            std::min<std::uint64_t>(samples.bytes - run_done_, piece_room));
        piece.job = SamplesPiece{samples.input, run_done_, bytes, samples.order};
        run_done_ += bytes;
    }
    piece.offset = run_offset_;
    run_offset_ += job_bytes(piece.job);
    piece.state = State::making;
    ++making_;
    return claimed_++;
}

bool SectorPipeline::make_job(const PieceJob& job, std::span<std::uint8_t> slots) const {
    if (const auto* samples = std::get_if<SamplesPiece>(&job)) {
        if (!calls_.read_samples(samples->input, samples->offset, slots)) {
            return false;
        }
        if (samples->order == disc::SampleOrder::big_endian) {
            for (std::size_t i = 0; i + 1 < slots.size(); i += 2) {
                std::swap(slots[i], slots[i + 1]);
            }
        }
        return true;
    }
    const Sectors& taken = std::get<Sectors>(job);
    if (taken.blocks > 0 &&
        !calls_.read_blocks(taken.first_block, slots.first(taken.blocks * raw_sector_size))) {
        return false;
    }
    for (std::size_t i = taken.blocks; i < taken.count; ++i) {
        const auto data = slots.subspan(i * raw_sector_size + user_data_offset, user_data_size);
        std::fill(data.begin(), data.end(), std::uint8_t{0});
    }
    disc::encode_mode1_sectors_in_place(taken.address, slots);
    return true;
}

void SectorPipeline::make(std::uint64_t n, std::unique_lock<std::mutex>& hold) {
    Piece& piece = ring_[n % ring_pieces];
    const PieceJob job = piece.job;
    const std::uint64_t offset = piece.offset;
    const std::size_t file = run_file_;
    hold.unlock();
    const auto bytes = piece_room_of(n).first(job_bytes(job));
    const bool made = make_job(job, bytes);
    // While its bytes are in this processor's cache.
    const std::uint64_t equal = made ? calls_.compare(file, offset, bytes) : 0;
    hold.lock();
    piece.equal = equal;
    piece.state = made ? State::made : State::failed;
    stopping_ = stopping_ || !made;
    --making_;
    changed_.notify_all();
}

void SectorPipeline::run_thread() {
    std::unique_lock hold(lock_);
    while (!ending_) {
        if (const auto n = claim()) {
            make(*n, hold);
        } else {
            changed_.wait(hold);
        }
    }
}

bool SectorPipeline::write_run(std::span<const disc::Span> run, std::size_t file,
                               std::uint64_t offset) {
    std::unique_lock hold(lock_);
    run_ = run;
    run_file_ = file;
    run_offset_ = offset;
    run_span_ = 0;
    run_done_ = 0;
    running_ = true;
    stopping_ = false;
    changed_.notify_all();
    for (;;) {
        Piece& oldest = ring_[written_ % ring_pieces];
        if (!stopping_ && written_ < claimed_ && oldest.state == State::made) {
            const auto bytes = piece_room_of(written_).first(job_bytes(oldest.job));
            const std::uint64_t offset = oldest.offset;
            const std::uint64_t equal = oldest.equal;
            hold.unlock();
            const bool wrote = calls_.write(file, offset, bytes, equal);
            hold.lock();
            oldest.state = State::free;
            ++written_;
            stopping_ = stopping_ || !wrote;
            changed_.notify_all();
            continue;
        }
        if (const auto n = claim()) {
            make(*n, hold);
            continue;
        }
        const bool done = stopping_ ? making_ == 0 : written_ == claimed_;
        if (done) {
            // What was made and not written is dropped: the run failed.
            running_ = false;
            for (; written_ < claimed_; ++written_) {
                ring_[written_ % ring_pieces].state = State::free;
            }
            return !stopping_;
        }
        changed_.wait(hold); // for a piece the pipeline's thread makes
    }
}

class Streamer {
public:
    explicit Streamer(SectorPipeline& pipeline)
        : pipeline_(pipeline), calls_(pipeline.calls()), room_(pipeline.room()) {}

    bool file(std::size_t index, const disc::PlannedFile& file) {
        file_ = index;
        offset_ = 0;
        const std::span<const disc::Span> spans = file.spans;
        for (std::size_t i = 0; i < spans.size();) {
            if (through_pieces(spans[i])) {
                // The sectors and samples of one run of spans go through the pipeline together.
                std::size_t end = i;
                while (end < spans.size() && through_pieces(spans[end])) {
                    ++end;
                }
                const auto run = spans.subspan(i, end - i);
                if (!pipeline_.write_run(run, file_, offset_)) {
                    return false;
                }
                for (const disc::Span& span : run) {
                    offset_ += disc::span_bytes(span);
                }
                i = end;
                continue;
            }
            const disc::Span& span = spans[i++];
            const bool wrote = std::holds_alternative<disc::Zeros>(span)
                                   ? zeros(std::get<disc::Zeros>(span))
                                   : text(std::get<disc::Text>(span));
            if (!wrote) {
                return false;
            }
        }
        return true;
    }

private:
    bool write(std::span<const std::uint8_t> bytes) {
        const std::uint64_t offset = offset_;
        offset_ += bytes.size();
        return calls_.write(file_, offset, bytes);
    }

    bool zeros(const disc::Zeros& zeros) {
        const auto room = room_.first(
            static_cast<std::size_t>(std::min<std::uint64_t>(zeros.bytes, room_.size())));
        std::fill(room.begin(), room.end(), std::uint8_t{0});
        for (std::uint64_t left = zeros.bytes; left > 0;) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, room.size()));
            if (!write(room.first(n))) {
                return false;
            }
            left -= n;
        }
        return true;
    }

    bool text(const disc::Text& text) {
        return write({reinterpret_cast<const std::uint8_t*>(text.text.data()), text.text.size()});
    }

    SectorPipeline& pipeline_;
    const PipelineCalls& calls_;
    std::span<std::uint8_t> room_;
    std::size_t file_ = 0;
    std::uint64_t offset_ = 0; // the bytes of the file written so far
};

} // namespace

Result stream_disc(std::span<const disc::PlannedFile> files, const StreamCalls& calls,
                   const std::string& subject) {
    system::Buffer room;
    if (const system::Error error = room.allocate(streaming_room); error.failed()) {
        return work::failed(work::Failure::no_memory, subject, error);
    }
    FirstFailure failure;
    const PipelineCalls made{calls, failure};
    std::optional<SectorPipeline> pipeline;
    {
        // The pipeline's thread leaves the signals sent to the process to this one, which holds
        // them where a step must not be cut in two.
        const system::signals::Held held(system::signals::Held::Scope::sent);
        pipeline.emplace(room.bytes(), made);
    }
    Streamer streamer(*pipeline);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!streamer.file(i, files[i])) {
            return failure.take();
        }
    }
    return {};
}

} // namespace quarlow::disc_making
