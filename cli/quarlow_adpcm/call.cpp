/*
 * Turns the parsed options and words of an ADPCM call into the SoundRequest of its work. A bad
 * rate code is no error here but a change to arguments, so the caller has to look at
 * arguments.asks before it uses the request.
 */
#include "cli/quarlow_adpcm/call.hpp"

#include "cli/quarlow/argument_values.hpp"
#include "text/shell_word.hpp"

namespace quarlow::cli {

AdpcmCall read_adpcm_call(Arguments& arguments) {
    AdpcmCall call;
    sound_making::SoundRequest& request = call.request;
    request.preview = arguments.last("--preview");
    request.strict = arguments.given("--strict");
    call.quiet = arguments.given("--quiet");
    request.lists = arguments.lists;
    if (const char* rate = arguments.last("--rate")) {
        const auto code = parse_block_count(rate, sound::highest_rate_code);
        if (code) {
            request.rate_code = static_cast<unsigned>(*code);
        } else if (arguments.asks == Asks::run) {
            // Reached only while the call is still set to run, so an earlier refusal is kept.
            arguments.asks = Asks::refused;
            arguments.refused = "--rate";
            arguments.refusal = text::shell_word(rate) +
                                " is no rate code: the chip's are 0 to 15, for 32000 / (16 - N) "
                                "samples a second";
        }
    }
    if (arguments.words.size() == 2) {
        request.in = arguments.words[0];
        request.out = arguments.words[1];
    }
    return call;
}

} // namespace quarlow::cli
