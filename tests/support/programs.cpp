/*
 * Looks programs up folder by folder and words the message for those not found. The message rests
 * on the same lookup, so a program counts as missing exactly when find_program returns an empty
 * path.
 */
#include "support/programs.hpp"

#include <cstdlib>
#include <string_view>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quarlow_test {

namespace {

#if !defined(_WIN32)
bool runnable(const std::string& path) {
    struct stat status {};
    // A folder can pass the X_OK test too, so only a regular file counts; stat follows links, so a
    // link to one does as well.
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}
#endif

} // namespace

std::string find_program([[maybe_unused]] const char* name) {
#if defined(_WIN32)
    return {};
#else
    const char* search = std::getenv("PATH");
    // An unset PATH gets the default folders; one set but empty gives ":/usr/games", which
    // searches the working folder first.
    const std::string folders =
        std::string(search != nullptr ? search : "/usr/bin:/bin") + ":/usr/games";
    for (std::size_t at = 0; at <= folders.size();) {
        auto end = folders.find(':', at);
        if (end == std::string::npos) {
            end = folders.size();
        }
        // An empty folder in the PATH is the working folder, as for a shell.
        const std::string folder = end == at ? "." : folders.substr(at, end - at);
        if (const std::string candidate = folder + "/" + name; runnable(candidate)) {
            return candidate;
        }
        at = end + 1;
    }
    return {};
#endif
}

std::string missing(std::initializer_list<Program> programs) {
    std::string names;
    std::string packages;
    std::size_t count = 0;
    for (const Program& program : programs) {
        if (!find_program(program.name).empty()) {
            continue;
        }
        // Names and packages grow in step: without cdrdao and chdman the result is "cdrdao, chdman
        // are missing (Debian's cdrdao, mame-tools)".
        const std::string_view separator = count == 0 ? "" : ", ";
        names += std::string(separator) + program.name;
        packages += std::string(separator) + program.package;
        ++count;
    }
    if (count == 0) {
        return {};
    }
    return names + (count == 1 ? " is" : " are") + " missing (Debian's " + packages + ")";
}

} // namespace quarlow_test
