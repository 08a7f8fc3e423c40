#include "disc_reading/track_check.hpp"

#include "system/buffer.hpp"
#include "system/processors.hpp"
#include "system/signals.hpp"

#include <algorithm>
#include <atomic>
#include <future>
#include <limits>
#include <mutex>
#include <span>
#include <string>

namespace quarlow::disc_reading {

namespace {

using disc::raw_sector_size;

constexpr std::size_t piece_bytes = piece_sectors * raw_sector_size;

// What one thread found in the pieces it checked, each piece's in order.
struct Found {
    std::uint64_t bad = 0;
    std::vector<disc::BadSector> first_bad;
};

// The track's pieces, handed out in order to the threads that read and check them.
class Reading {
public:
    Reading(const system::file_system::File& file, std::uint64_t offset, std::uint64_t count,
            std::uint32_t first_address, std::uint64_t silent, const PieceVisitor& visit)
        : file_(file), offset_(offset), count_(count), first_address_(first_address),
          silent_(silent), visit_(visit), pieces_((count + piece_sectors - 1) / piece_sectors) {}

    // Reads pieces into room, one at a time, and checks each, until none is left or a read of
    // either thread failed.
    void work(std::span<std::uint8_t> room, Found& found) {
        std::vector<disc::BadSector> bad;
        bad.reserve(piece_sectors);
        found.first_bad.reserve(first_bad_kept);
        while (!stopping_.load(std::memory_order_relaxed)) {
            const std::uint64_t n = next_.fetch_add(1, std::memory_order_relaxed);
            if (n >= pieces_) {
                return;
            }
            const std::uint64_t first = n * piece_sectors;
            const auto sectors =
                static_cast<std::size_t>(std::min<std::uint64_t>(piece_sectors, count_ - first));
            const std::span<std::uint8_t> bytes = room.first(sectors * raw_sector_size);
            std::size_t got = 0;
            system::Error error =
                system::file_system::read_at(file_, offset_ + first * raw_sector_size, bytes, got);
            if (!error.failed() && got < bytes.size()) {
                error = system::own_reason(
                    "it ends after " + std::to_string(first + got / raw_sector_size) +
                    " of the track's " + std::to_string(count_) + " sectors");
            }
            if (error.failed()) {
                fail(n, std::move(error));
                return;
            }
            bad.clear();
            disc::check_mode1_sectors(first_address_ + static_cast<std::uint32_t>(first), bytes,
                                      bad);
            if (first < silent_) {
                std::erase_if(bad, [&](const disc::BadSector& sector) {
                    const std::size_t at = place(sector) - static_cast<std::size_t>(first);
                    return place(sector) < silent_ &&
                           std::ranges::all_of(bytes.subspan(at * raw_sector_size, raw_sector_size),
                                               [](std::uint8_t b) { return b == 0; });
                });
            }
            if (visit_) {
                visit_(offset_ + first * raw_sector_size, bytes);
            }
            found.bad += bad.size();
            const std::size_t kept = std::min(bad.size(), first_bad_kept - found.first_bad.size());
            found.first_bad.insert(found.first_bad.end(), bad.begin(), bad.begin() + kept);
        }
    }

    // The failure of the first piece whose read failed; none where every read worked.
    system::Error failure() {
        const std::lock_guard hold(failing_);
        return error_;
    }

    // The place in the track of a sector at address, for an order that holds where the
    // addresses wrap.
    std::uint32_t place(const disc::BadSector& sector) const {
        return sector.address - first_address_;
    }

private:
    void fail(std::uint64_t piece, system::Error error) {
        stopping_.store(true, std::memory_order_relaxed);
        const std::lock_guard hold(failing_);
        if (piece < failed_piece_) {
            failed_piece_ = piece;
            error_ = std::move(error);
        }
    }

    const system::file_system::File& file_;
    const std::uint64_t offset_;
    const std::uint64_t count_;
    const std::uint32_t first_address_;
    const std::uint64_t silent_;
    const PieceVisitor& visit_;
    const std::uint64_t pieces_;
    std::atomic<std::uint64_t> next_{0};
    std::atomic<bool> stopping_{false};
    std::mutex failing_;
    std::uint64_t failed_piece_ = std::numeric_limits<std::uint64_t>::max();
    system::Error error_;
};

} // namespace

TrackCheck check_track(const system::file_system::File& file, std::uint64_t offset,
                       std::uint64_t count, std::uint32_t first_address, std::uint64_t silent,
                       const PieceVisitor& visit) {
    TrackCheck result;
    if (count == 0) {
        return result;
    }
    Reading reading(file, offset, count, first_address, silent, visit);
    system::Buffer room;
    if (const system::Error error = room.allocate(2 * piece_bytes); error.failed()) {
        result.error = error;
        return result;
    }
    Found found[2];
    std::future<void> other;
    {
        // The other thread leaves the signals sent to the process to this one.
        const system::signals::Held held(system::signals::Held::Scope::sent);
        const int here = system::processors::current();
        // Where no thread can be had, the task is deferred, and runs here at the end, when it
        // finds no piece left.
        other = std::async(std::launch::async | std::launch::deferred, [&, here] {
            system::processors::move_off(here);
            reading.work(room.bytes().subspan(piece_bytes, piece_bytes), found[1]);
        });
    }
    reading.work(room.bytes().first(piece_bytes), found[0]);
    other.get();
    if (system::Error error = reading.failure(); error.failed()) {
        result.error = std::move(error);
        return result;
    }
    // Each thread's first in order; together, the first of both.
    for (const Found& part : found) {
        result.bad += part.bad;
        result.first_bad.insert(result.first_bad.end(), part.first_bad.begin(),
                                part.first_bad.end());
    }
    std::ranges::sort(result.first_bad, {},
                      [&](const disc::BadSector& sector) { return reading.place(sector); });
    result.first_bad.resize(std::min(result.first_bad.size(), first_bad_kept));
    return result;
}

} // namespace quarlow::disc_reading
