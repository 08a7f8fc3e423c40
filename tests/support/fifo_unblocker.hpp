// A FIFO that a tool may wait at the open of: a test that gives it to the tool ends even where the
// tool waits there.
#pragma once

#include <atomic>
#include <filesystem>
#include <thread>

namespace quarlow_test {

// While it lives, the FIFO gets a writer once a few seconds have passed, so that a tool waiting
// to open it for reading goes on.
class FifoUnblocker {
public:
    explicit FifoUnblocker(std::filesystem::path fifo);
    ~FifoUnblocker() { finish(); }
    FifoUnblocker(const FifoUnblocker&) = delete;
    FifoUnblocker& operator=(const FifoUnblocker&) = delete;

    // Once the tool has ended: whether it had waited at the open until the writer came.
    bool finish();

private:
    std::atomic<bool> done_{false};
    bool unblocked_ = false;
    std::thread thread_;
};

} // namespace quarlow_test
