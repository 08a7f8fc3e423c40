#include "support/fifo_unblocker.hpp"

#include <chrono>
#include <fcntl.h>
#include <unistd.h>

namespace quarlow_test {

FifoUnblocker::FifoUnblocker(std::filesystem::path fifo)
    : thread_([this, fifo = std::move(fifo)] {
          for (int i = 0; i < 300 && !done_; ++i) {
              std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
          // A FIFO opens for writing without waiting only where a reader has it open.
          const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
          if (writer >= 0) {
              unblocked_ = true;
              close(writer);
          }
      }) {}

bool FifoUnblocker::finish() {
    done_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    return unblocked_;
}

} // namespace quarlow_test
