/*
 * Lists what a test folder holds, makes the special files a tool may meet at its output's name,
 * and reads a FIFO among them from a thread of its own. A FifoReader starts that thread in its
 * constructor, and the thread gathers bytes until finish sets done_. Then finish joins the thread
 * before it closes the descriptor and hands out the bytes, so the unlocked fields are not shared
 * by then.
 */
#include "support/special_file.hpp"

#include "support/scratch.hpp"

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace quarlow_test {

namespace fs = std::filesystem;

Files files_in(const fs::path& folder) {
    Files files;
    for (const auto& name : list_folder(folder)) {
        const auto path = folder / name;
        // The link is tested first because is_regular_file follows links: a link to a regular file
        // would otherwise be listed with that file's bytes.
        files[name] = fs::is_symlink(path)        ? "a link to " + fs::read_symlink(path).string()
                      : fs::is_regular_file(path) ? read_file(path)
                                                  : "no regular file";
    }
    return files;
}

const char* special_case(Special special) {
    switch (special) {
    case Special::fifo_with_reader:
        return "a FIFO with a reader";
    case Special::fifo:
        return "a FIFO without one";
    case Special::link_to_fifo:
        return "a link to a FIFO with a reader";
    case Special::link_to_null:
        return "a link to /dev/null";
    case Special::device:
        return "a device";
    }
    return "";
}

const char* special_what(Special special) {
    return has_fifo(special) ? "a FIFO" : "a character device";
}

bool has_fifo(Special special) {
    return special == Special::fifo_with_reader || special == Special::fifo ||
           special == Special::link_to_fifo;
}

bool has_reader(Special special) {
    return special == Special::fifo_with_reader || special == Special::link_to_fifo;
}

bool make_special(Special special, const fs::path& path, const fs::path& target) {
    switch (special) {
    case Special::fifo_with_reader:
    case Special::fifo:
        return mkfifo(path.c_str(), 0600) == 0;
    case Special::link_to_fifo:
        if (mkfifo(target.c_str(), 0600) != 0) {
            return false;
        }
        fs::create_symlink(target, path);
        return true;
    case Special::link_to_null:
        fs::create_symlink("/dev/null", path);
        return true;
    case Special::device:
        return geteuid() == 0 && mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    }
    return false;
}

FifoReader::FifoReader(const fs::path& fifo, Opens opens) {
    if (opens == Opens::at_once) {
        // Without O_NONBLOCK this open would wait for a writer. Opening here, before the thread
        // starts, means the FIFO has its reader when the constructor returns.
        reader_ = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    }
    thread_ = std::thread([this, fifo, opens] {
        if (opens == Opens::late) {
            // 300 naps of 10 ms make about three seconds; finish cuts them short through done_.
            for (int i = 0; i < 300 && !done_; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (done_) {
                return;
            }
            // Where the tool waits in the open for a reader, this lets it go on.
            reader_ = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
            came_ = reader_ >= 0;
        }
        if (reader_ < 0) {
            return;
        }
        char buffer[1 << 16];
        for (bool last = false; !last;) {
            // done_ is sampled before the reading, so one whole pass follows the moment it is seen
            // set, and bytes written before finish was called are still collected.
            last = done_;
            // Zero (no writer) and -1 (nothing there yet) both end just this pass; the outer loop
            // tries again.
            for (ssize_t got; (got = read(reader_, buffer, sizeof buffer)) > 0;) {
                bytes_.append(buffer, static_cast<std::size_t>(got));
            }
            if (!last) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    });
}

const std::string& FifoReader::finish() {
    done_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    if (reader_ >= 0) {
        close(reader_);
        // Lets the destructor call finish again without closing the descriptor twice.
        reader_ = -1;
    }
    return bytes_;
}

} // namespace quarlow_test
