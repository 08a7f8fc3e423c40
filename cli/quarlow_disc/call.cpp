/*
 * Turns parsed command-line arguments into a disc request. The player check can change a run into
 * a refusal with a message, while the reader copies options and words across without judging them.
 */
#include "cli/quarlow_disc/call.hpp"

#include "disc/players.hpp"

#include <string>
#include <string_view>

namespace quarlow::cli {

void judge_player_word(Arguments& arguments) {
    const char* word = arguments.last("--for");
    // Only a run is judged, so an outcome already settled, such as an earlier refusal, keeps its
    // own message.
    if (arguments.asks != Asks::run || word == nullptr || disc::player_named(word) != nullptr) {
        return;
    }
    arguments.asks = Asks::refused;
    arguments.refused = word;
    arguments.refusal = std::string_view(word) == "all"
                            ? "a disc is written for one player at a time; quarlow-info --for "
                              "all checks one against each"
                            : "--for takes a player: " + disc::player_words();
}

DiscCall read_disc_call(const Arguments& arguments) {
    DiscCall call;
    disc_making::DiscRequest& request = call.request;
    // Pushed even when the option is absent, so slot 0 stays the first track's: words a b c d give
    // audio {--first-track value, c, d}.
    request.audio.push_back(arguments.last("--first-track"));
    request.toc = arguments.given("--toc");
    request.second_data_track = arguments.given("--second-data-track");
    request.strict = arguments.given("--strict");
    call.quiet = arguments.given("--quiet");
    request.tables = arguments.all("--table");
    request.chd = arguments.last("--chd");
    request.depfile = arguments.last("--depfile");
    // With both flags given, --single wins.
    request.layout = arguments.given("--single")   ? disc::Layout::single
                     : arguments.given("--cooked") ? disc::Layout::cooked
                                                   : disc::Layout::split;
    // Tells a default split from a layout the user chose.
    request.layout_given = arguments.given("--single") || arguments.given("--cooked");
    if (const char* player = arguments.last("--for")) {
        request.player = disc::player_named(player);
    }
    const auto& words = arguments.words;
    // The caller must ensure at least two words, since both are indexed unchecked.
    request.sheet = words[0];
    request.data = words[1];
    request.audio.insert(request.audio.end(), words.begin() + 2, words.end());
    return call;
}

} // namespace quarlow::cli
