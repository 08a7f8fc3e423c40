#include "cli/quarlow_disc/call.hpp"

namespace quarlow::cli {

DiscCall read_disc_call(const Arguments& arguments) {
    DiscCall call;
    disc_making::DiscRequest& request = call.request;
    request.audio.push_back(arguments.last("--first-track"));
    request.toc = arguments.given("--toc");
    request.second_data_track = arguments.given("--second-data-track");
    request.strict = arguments.given("--strict");
    call.quiet = arguments.given("--quiet");
    request.tables = arguments.all("--table");
    request.chd = arguments.last("--chd");
    request.depfile = arguments.last("--depfile");
    request.layout = arguments.given("--single")   ? disc::Layout::single
                     : arguments.given("--cooked") ? disc::Layout::cooked
                                                   : disc::Layout::split;
    const auto& words = arguments.words;
    request.sheet = words[0];
    request.data = words[1];
    request.audio.insert(request.audio.end(), words.begin() + 2, words.end());
    return call;
}

} // namespace quarlow::cli
