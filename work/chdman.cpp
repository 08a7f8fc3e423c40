/*
 * Looks chdman up on the PATH, and picks from its error output the one line worth showing to the
 * user.
 */
#include "work/chdman.hpp"

#include "system/program.hpp"

namespace quarlow::work {

Result find_chdman(Failure failure, const std::string& subject, std::string_view does,
                   std::string& chdman) {
    if (system::program::find("chdman", chdman).failed()) {
        return failed(failure, subject,
                      system::own_reason("chdman, which " + std::string(does) +
                                         " a CHD, is not on the PATH: it is in Debian's and "
                                         "Ubuntu's mame-tools (apt-get install mame-tools), and "
                                         "comes with MAME elsewhere"));
    }
    return {};
}

std::string chdman_reason(const std::string& errors,
                          const std::vector<std::pair<std::string, std::string>>& names) {
    std::string reason;
    for (std::size_t at = 0; at < errors.size();) {
        // A carriage return ends a line too, as progress reports may be rewritten in place. The
        // empty line between \r and \n is skipped below.
        auto end = errors.find_first_of("\r\n", at);
        if (end == std::string::npos) {
            end = errors.size();
        }
        const std::string_view line(errors.data() + at, end - at);
        if (!line.empty() && line.find("% complete") == std::string_view::npos &&
            !line.starts_with("Fatal error occurred")) {
            // Each line that qualifies replaces the one before, so the last remains.
            reason = line;
        }
        at = end + 1;
    }
    for (const auto& [given, known] : names) {
        // The search goes on after the words put in: with a.chd known as out/a.chd, starting again
        // at the same place would find a.chd for ever.
        for (auto at = reason.find(given); at != std::string::npos;
             at = reason.find(given, at + known.size())) {
            reason.replace(at, given.size(), known);
        }
    }
    return reason.empty() ? std::string("it said nothing more") : reason;
}

} // namespace quarlow::work
