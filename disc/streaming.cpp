/*
 * Writes the planned files span by span, all output going through the caller's write on the
 * streaming thread. Runs of adjacent sector spans go to a ring of pieces that two threads claim,
 * read and encode, while the streaming thread alone writes them, in the order claimed. The ring's
 * counters and states change only under the lock, which is given up during reads, encoding and
 * writes. Zeros and samples borrow the ring's memory, which is free once write_run has returned.
 */
#include "disc/streaming.hpp"

#include <algorithm>
#include <chrono>
#include <vector>

namespace quarlow::disc {

SectorPipeline::SectorPipeline(std::span<std::uint8_t> room, const StreamCalls& calls)
    : room_(room), calls_(calls) {
    // Where no thread can be had, the task is deferred: it never runs.
    thread_ = std::async(std::launch::async | std::launch::deferred, [this] { run_thread(); });
    // Waiting for no time only asks for the status, and does not run a deferred task.
    threaded_ = thread_.wait_for(std::chrono::seconds(0)) != std::future_status::deferred;
}

SectorPipeline::~SectorPipeline() {
    if (threaded_) {
        {
            // Set under the lock, so that the thread cannot miss the notice between testing
            // ending_ and starting to wait.
            const std::lock_guard hold(lock_);
            ending_ = true;
        }
        changed_.notify_all();
        // The thread uses the lock, the condition and the ring, so it must be done before the
        // members go.
        thread_.wait();
    }
}

std::span<std::uint8_t> SectorPipeline::sectors(std::uint64_t n) const {
    return room_.subspan(n % ring_pieces * piece_room, piece_room);
}

// Called with the lock held. Nothing is claimed between runs, after a failure, or with the ring
// full, as with 3 written and 11 claimed.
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
    // A span of 600 sectors with 300 blocks gives pieces of 256, 256 and 88 sectors, holding 256,
    // 44 and 0 blocks.
    piece.count = std::min<std::uint32_t>(s.count - run_done_, piece_sectors);
    piece.first_block = s.first_block + run_done_;
    piece.blocks = run_done_ < s.blocks ? std::min(piece.count, s.blocks - run_done_) : 0;
    piece.state = State::making;
    run_done_ += piece.count;
    ++making_;
    return claimed_++;
}

// Entered and left with the lock held. The slot stays this piece's meanwhile, since written_
// cannot pass a piece still being made.
void SectorPipeline::make(std::uint64_t n, std::unique_lock<std::mutex>& hold) {
    Piece& piece = ring_[n % ring_pieces];
    const Piece taken = piece;
    hold.unlock();
    const auto slots = sectors(n).first(taken.count * raw_sector_size);
    const bool read =
        taken.blocks == 0 ||
        calls_.read_blocks(taken.first_block, slots.first(taken.blocks * raw_sector_size));
    if (read) {
        // Slots past the image's blocks may hold bytes of an earlier piece, so their user data is
        // cleared before encoding.
        for (std::size_t i = taken.blocks; i < taken.count; ++i) {
            const auto data = slots.subspan(i * raw_sector_size + user_data_offset, user_data_size);
            std::fill(data.begin(), data.end(), std::uint8_t{0});
        }
        encode_mode1_sectors_in_place(taken.address, slots);
    }
    hold.lock();
    piece.state = read ? State::made : State::failed;
    stopping_ = stopping_ || !read;
    --making_;
    // Wakes the streaming thread, which may wait for this piece to write or for making_ to reach
    // 0.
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

// Writing the oldest piece comes first, then making one, and waiting only when neither can be
// done. The piece counters run on from one run to the next.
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
            // The other thread can go on claiming and making during the write; this slot is not
            // reused until written_ moves on.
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
        // After a failure, a piece still being made is waited for, as it uses the room and the
        // calls. Otherwise, with nothing left to claim, an empty ring means the whole run is
        // written.
        const bool done = stopping_ ? making_ == 0 : written_ == claimed_;
        if (done) {
            // What was made and not written is dropped: the run failed.
            running_ = false;
            // With running_ false, claim no longer looks at run_, whose spans belong to the caller
            // and may go after the return.
            for (; written_ < claimed_; ++written_) {
                ring_[written_ % ring_pieces].state = State::free;
            }
            return !stopping_;
        }
        changed_.wait(hold); // for a piece the pipeline's thread makes
    }
}

namespace {

class Streamer {
public:
    explicit Streamer(SectorPipeline& pipeline)
        : pipeline_(pipeline), calls_(pipeline.calls()), room_(pipeline.room()) {}

    bool file(std::size_t index, const PlannedFile& file) {
        file_ = index;
        const auto& spans = file.spans;
        for (std::size_t i = 0; i < spans.size();) {
            if (std::holds_alternative<Sectors>(spans[i])) {
                // The sectors of one run of spans go through the pipeline together.
                std::vector<Sectors> run;
                // Gathering neighbours lets pieces of the next span be made while those of the
                // last are still being written.
                for (; i < spans.size() && std::holds_alternative<Sectors>(spans[i]); ++i) {
                    run.push_back(std::get<Sectors>(spans[i]));
                }
                if (!pipeline_.write_run(run, file_)) {
                    return false;
                }
                continue;
            }
            const Span& span = spans[i++];
            const bool wrote = std::holds_alternative<Zeros>(span) ? zeros(std::get<Zeros>(span))
                               : std::holds_alternative<AudioSamples>(span)
                                   ? samples(std::get<AudioSamples>(span))
                                   : text(std::get<Text>(span));
            if (!wrote) {
                return false;
            }
        }
        return true;
    }

private:
    bool write(std::span<const std::uint8_t> bytes) { return calls_.write(file_, bytes); }

    bool zeros(const Zeros& zeros) {
        const auto room = room_.first(
            static_cast<std::size_t>(std::min<std::uint64_t>(zeros.bytes, room_.size())));
        // Filled once and written repeatedly: with the full room of 4,816,896 bytes, 10,000,000
        // zeros take two whole writes and one of 366,208. For no bytes, nothing is written.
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

    bool samples(const AudioSamples& samples) {
        // Whole samples at a time, so that a swap never splits one.
        const auto room = room_.first(room_.size() / 4 * 4);
        for (std::uint64_t done = 0; done < samples.bytes;) {
            const auto n = static_cast<std::size_t>(
                std::min<std::uint64_t>(samples.bytes - done, room.size()));
            const auto piece = room.first(n);
            if (!calls_.read_samples(samples.input, done, piece)) {
                return false;
            }
            if (samples.order == SampleOrder::big_endian) {
                // The bytes 34 12 become 12 34; an odd last byte stays as it is.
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

    bool text(const Text& text) {
        // Written straight from the string, without passing through the room.
        return write({reinterpret_cast<const std::uint8_t*>(text.text.data()), text.text.size()});
    }

    SectorPipeline& pipeline_;
    const StreamCalls& calls_;
    std::span<std::uint8_t> room_;
    std::size_t file_ = 0;
};

} // namespace

// A file's place in files is the index that write is given.
bool stream_disc(std::span<const PlannedFile> files, SectorPipeline& pipeline) {
    Streamer streamer(pipeline);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!streamer.file(i, files[i])) {
            return false;
        }
    }
    return true;
}

} // namespace quarlow::disc
