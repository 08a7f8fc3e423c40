// What a test puts at the name of a tool's output that holds no regular file, and the reader of a
// FIFO there, which counts what the tool writes into it. POSIX only.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

namespace quarlow_test {

// What a folder holds: each name and its bytes, or for a link, where it leads, or that it is no
// regular file.
using Files = std::map<std::string, std::string>;
Files files_in(const std::filesystem::path& folder);

enum class Special {
    fifo_with_reader, // a FIFO that a reader has open
    fifo,             // a FIFO that nobody reads
    link_to_fifo,     // a link to a FIFO that a reader has open
    link_to_null,     // a link to /dev/null
    device,           // a character device, the null device's (root alone may make one)
};

inline constexpr Special specials[] = {Special::fifo_with_reader, Special::fifo,
                                       Special::link_to_fifo, Special::link_to_null,
                                       Special::device};

// The case's name, for a trace.
const char* special_case(Special special);

// What the tools call it once they have followed the links: "a FIFO", "a character device".
const char* special_what(Special special);

// Makes it at path; a link's FIFO is target. False where it cannot be made here.
bool make_special(Special special, const std::filesystem::path& path,
                  const std::filesystem::path& target);

// Whether there is a FIFO, at the name or where its link leads.
bool has_fifo(Special special);
// Whether a reader has the FIFO open from the start.
bool has_reader(Special special);

// The reading end of a FIFO at a tool's output, counting every byte written into it. Opened at
// once, it is the FIFO's reader while the tool runs; late, it opens only once a few seconds have
// passed, so that a tool that waits in the open for a reader goes on.
class FifoReader {
public:
    enum class Opens { at_once, late };
    FifoReader(const std::filesystem::path& fifo, Opens opens);
    ~FifoReader() { finish(); }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    // Once the tool has ended: every byte the reader got.
    const std::string& finish();
    // After finish: whether the late reader came while the tool still ran, as it does where the
    // tool waits for a reader.
    bool came() const { return came_; }

private:
    int reader_ = -1;
    std::atomic<bool> done_{false};
    bool came_ = false;
    std::string bytes_;
    std::thread thread_;
};

} // namespace quarlow_test
