#include "cli/call_reader.hpp"

#include "system/console.hpp"
#include "work/lists.hpp"

#include <algorithm>
#include <cstdlib>

namespace quarlow::cli {

namespace {

const Option* find(std::span<const Option> table, std::string_view word) {
    const auto found = std::ranges::find(table, word, &Option::name);
    return found == table.end() ? nullptr : &*found;
}

bool is_option_word(std::string_view word) {
    return word.size() > 1 && word.front() == '-';
}

bool answers_anywhere(std::string_view word) {
    return word == "--help" || word == "-h" || word == "--version";
}

// The option a word names: all of it, or what comes before an `=` in --name=value.
std::string_view option_name(std::string_view word) {
    return word.starts_with("--") ? word.substr(0, word.find('=')) : word;
}

bool is_list_word(std::string_view word) {
    return word.size() > 1 && word.front() == '@';
}

// Puts the words of the list that words[at] names in its place; listed_until, the index past
// them; list_bytes, the bytes of the call's lists read so far. False where the list could not be
// read, its failure in call.
bool put_list_in_place(std::vector<const char*>& words, std::size_t at, Arguments& call,
                       std::size_t& listed_until, std::uint64_t& list_bytes) {
    if (!call.list_words) {
        call.list_words = std::make_shared<std::deque<std::string>>();
    }
    const std::size_t before = call.list_words->size();
    call.list_failure = work::read_list(words[at] + 1, *call.list_words, call.lists, list_bytes);
    if (!call.list_failure.ok()) {
        return false;
    }
    // A list's name is a word of the command line itself: no list names a list.
    call.list_paths.push_back(words[at] + 1);
    std::vector<const char*> listed;
    for (std::size_t i = before; i < call.list_words->size(); ++i) {
        listed.push_back((*call.list_words)[i].c_str());
    }
    words.erase(words.begin() + static_cast<std::ptrdiff_t>(at));
    words.insert(words.begin() + static_cast<std::ptrdiff_t>(at), listed.begin(), listed.end());
    listed_until = at + listed.size();
    return true;
}

// The positional words, the first option among them where no `--` ended the options, and the
// options given together that exclude each other.
void take_words(std::span<const Option> table, std::span<const char* const> words, bool ended,
                Arguments& call) {
    for (const char* word : words) {
        call.words.push_back(word);
        if (!ended && call.late_option == nullptr && names_option(table, word)) {
            call.late_option = word;
        }
    }
    for (const Option& option : table) {
        if (!option.excludes.empty() && call.given(option.name) && call.given(option.excludes)) {
            call.asks = Asks::refused;
            call.refused = option.name.data();
            call.refusal = option.conflict;
            return;
        }
    }
}

} // namespace

bool names_option(std::span<const Option> table, std::string_view word, Lists lists) {
    return find(table, option_name(word)) != nullptr || answers_anywhere(word) ||
           (lists == Lists::read && is_list_word(word));
}

bool Arguments::given(std::string_view name) const {
    return std::ranges::any_of(options, [&](const Given& g) { return g.name == name; });
}

const char* Arguments::last(std::string_view name) const {
    const char* value = nullptr;
    for (const Given& g : options) {
        if (g.name == name) {
            value = g.value;
        }
    }
    return value;
}

std::vector<const char*> Arguments::all(std::string_view name) const {
    std::vector<const char*> values;
    for (const Given& g : options) {
        if (g.name == name) {
            values.push_back(g.value);
        }
    }
    return values;
}

Arguments read_arguments(std::span<const Option> table, int argc, char** argv, Lists lists) {
    Arguments call;
    std::vector<const char*> words(argv + std::min(argc, 1), argv + argc);
    std::size_t listed_until = 0; // the words before it came from a list, and are none
    std::uint64_t list_bytes = 0; // the bytes of the lists read
    std::size_t at = 0;
    bool ended = false; // by `--`, after which no word is an option
    for (; at < words.size(); ++at) {
        const std::string_view word = words[at];
        if (lists == Lists::read && at >= listed_until && is_list_word(word)) {
            if (!put_list_in_place(words, at, call, listed_until, list_bytes)) {
                return call;
            }
            --at;
            continue;
        }
        if (!is_option_word(word)) {
            break;
        }
        if (word == "--") {
            ++at;
            ended = true;
            break;
        }
        if (answers_anywhere(word)) {
            call.asks = word == "--version" ? Asks::version : Asks::help;
            return call;
        }
        const std::string_view name = option_name(word);
        const Option* option = find(table, name);
        const bool joined = name.size() < word.size();
        if (option == nullptr || (option->needs.empty() && joined) ||
            (!option->needs.empty() && !joined && at + 1 >= words.size())) {
            // The first word refused is told, unless --help or --version follows among the
            // options: they answer wherever they stand.
            if (call.asks != Asks::refused) {
                call.asks = Asks::refused;
                call.refused = words[at];
                call.refusal = option == nullptr       ? "no such option"
                               : option->needs.empty() ? "the option takes no value"
                                                       : std::string(option->needs);
            }
            continue;
        }
        const char* value = option->needs.empty() ? nullptr
                            : joined              ? words[at] + name.size() + 1
                                                  : words[++at];
        call.options.push_back({option->name, value});
    }
    if (call.asks != Asks::refused) {
        take_words(table, std::span(words).subspan(at), ended, call);
    }
    return call;
}

int say_answer(std::string_view program, std::string_view text) {
    if (const system::Error error = system::say_result(system::Stream::output, text);
        error.failed()) {
        system::say_reason(program, "standard output", error);
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}

std::optional<int> answer_without_run(const Usage& usage, const Arguments& arguments, int argc) {
    const std::size_t words = arguments.words.size();
    const bool late = usage.refuses_late_options && arguments.late_option != nullptr;
    if (arguments.asks == Asks::run && words >= usage.needed && words <= usage.most && !late) {
        return std::nullopt;
    }
    // The usage that was asked for is the run's answer; after a call that runs nothing, it is
    // said beside the reason.
    if (arguments.asks == Asks::help) {
        return say_answer(usage.program, std::string(usage.text).append(usage.help));
    }
    if (argc == 1) {
        return say_answer(usage.program, usage.text);
    }
    system::say(system::Stream::output, usage.text);
    if (arguments.asks == Asks::refused) {
        system::say_reason(usage.program, arguments.refused, system::own_reason(arguments.refusal));
    } else if (late) {
        system::say_reason(
            usage.program, arguments.late_option,
            system::own_reason("options come before " + std::string(usage.labels.front())));
    } else if (words > usage.most) {
        system::say_reason(
            usage.program, arguments.words[usage.most],
            system::own_reason("one " + std::string(usage.labels[usage.most - 1]) + " at a time"));
    } else if (words < usage.needed &&
               (!usage.missing_told_with_options || !arguments.options.empty())) {
        std::string line(usage.program);
        line.append(": no ").append(usage.labels[words]).append(" given\n");
        system::say(system::Stream::errors, line);
    }
    return EXIT_FAILURE;
}

} // namespace quarlow::cli
