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
    bool write(std::size_t file, std::span<const std::uint8_t> bytes) const {
        return failure.keep(calls.write(file, bytes));
    }
};

// The raw sectors of runs of spans, through a ring of pieces. Each piece is made on one thread,
// so that its bytes stay in one processor's cache: its blocks read into the sectors they go in,
// and the sectors encoded there; by a thread of the pipeline's own (which lives as long as it
// does and keeps the signal mask of the thread that makes it) and by the streaming thread
// whenever it has nothing to write. The streaming thread writes the pieces in order. Where no
// thread can be had, the streaming thread makes every piece.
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
    const PipelineCalls& calls_;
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

std::span<std::uint8_t> SectorPipeline::sectors(std::uint64_t n) const {
    return room_.subspan(n % ring_pieces * piece_room, piece_room);
}

std::optional<std::uint64_t> SectorPipeline::claim() {
    if (!running_ || stopping_ || claimed_ - written_ == ring_pieces) {
        return std::nullopt;
    }
    // The pieces of the run in order, none across two spans.
    while (run_span_ < run_.size() && run_done_ == run_[run_span_].count) {
        ++run_span_;
        run_done_ = 0;
    }
    if (run_span_ == run_.size()) {
        return std::nullopt;
    }
    const Sectors& s = run_[run_span_];
    Piece& piece = ring_[claimed_ % ring_pieces];
    piece.address = s.address + run_done_;
    piece.count = std::min<std::uint32_t>(s.count - run_done_, piece_sectors);
    piece.first_block = s.first_block + run_done_;
    piece.blocks = run_done_ < s.blocks ? std::min(piece.count, s.blocks - run_done_) : 0;
    piece.state = State::making;
    run_done_ += piece.count;
    ++making_;
    return claimed_++;
}

void SectorPipeline::make(std::uint64_t n, std::unique_lock<std::mutex>& hold) {
    Piece& piece = ring_[n % ring_pieces];
    const Piece taken = piece;
    hold.unlock();
    const auto slots = sectors(n).first(taken.count * raw_sector_size);
    const bool read =
        taken.blocks == 0 ||
        calls_.read_blocks(taken.first_block, slots.first(taken.blocks * raw_sector_size));
    if (read) {
        for (std::size_t i = taken.blocks; i < taken.count; ++i) {
            const auto data = slots.subspan(i * raw_sector_size + user_data_offset, user_data_size);
            std::fill(data.begin(), data.end(), std::uint8_t{0});
        }
        disc::encode_mode1_sectors_in_place(taken.address, slots);
    }
    hold.lock();
    piece.state = read ? State::made : State::failed;
    stopping_ = stopping_ || !read;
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

bool SectorPipeline::write_run(std::span<const Sectors> run, std::size_t file) {
    std::unique_lock hold(lock_);
    run_ = run;
    run_span_ = 0;
    run_done_ = 0;
    running_ = true;
    stopping_ = false;
    changed_.notify_all();
    for (;;) {
        Piece& oldest = ring_[written_ % ring_pieces];
        if (!stopping_ && written_ < claimed_ && oldest.state == State::made) {
            const auto bytes = sectors(written_).first(oldest.count * raw_sector_size);
            hold.unlock();
            const bool wrote = calls_.write(file, bytes);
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
        const auto& spans = file.spans;
        for (std::size_t i = 0; i < spans.size();) {
            if (std::holds_alternative<Sectors>(spans[i])) {
                // The sectors of one run of spans go through the pipeline together.
                std::vector<Sectors> run;
                for (; i < spans.size() && std::holds_alternative<Sectors>(spans[i]); ++i) {
                    run.push_back(std::get<Sectors>(spans[i]));
                }
                if (!pipeline_.write_run(run, file_)) {
                    return false;
                }
                continue;
            }
            const disc::Span& span = spans[i++];
            const bool wrote = std::holds_alternative<disc::Zeros>(span)
                                   ? zeros(std::get<disc::Zeros>(span))
                               : std::holds_alternative<disc::AudioSamples>(span)
                                   ? samples(std::get<disc::AudioSamples>(span))
                                   : text(std::get<disc::Text>(span));
            if (!wrote) {
                return false;
            }
        }
        return true;
    }

private:
    bool write(std::span<const std::uint8_t> bytes) { return calls_.write(file_, bytes); }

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

    bool samples(const disc::AudioSamples& samples) {
        // Whole samples at a time, so that a swap never splits one.
        const auto room = room_.first(room_.size() / 4 * 4);
        for (std::uint64_t done = 0; done < samples.bytes;) {
            const auto n = static_cast<std::size_t>(
                std::min<std::uint64_t>(samples.bytes - done, room.size()));
            const auto piece = room.first(n);
            if (!calls_.read_samples(samples.input, done, piece)) {
                return false;
            }
            if (samples.order == disc::SampleOrder::big_endian) {
                for (std::size_t i = 0; i + 1 < n; i += 2) {
                    std::swap(piece[i], piece[i + 1]);
                }
            }
            if (!write(piece)) {
                return false;
            }
            done += n;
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
