// How the programs read their calls, by one rule: the options first, each named in the
// program's table, then the positional words. `--` ends the options, as does the first word that
// is none (a bare `-` is a word); --help (or -h) and --version answer wherever they stand among
// the options; an option given twice takes its last value; a word the table does not know is
// named as no such option. An option's value is the next word, or follows an `=` in the same
// word (`--ipl=boot.bin`). Where the program reads lists, `@LIST` among the options stands for
// the lines of the file LIST, a word each: a line feed ends a line, a carriage return before it
// goes, an empty line is none, and a list's words are never lists themselves. A list is read as
// work/lists.hpp reads it, with its bounds.
#pragma once

#include "cli/diagnostics.hpp"
#include "work/lists.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarlow::cli {

struct Option {
    std::string_view name;  // "--strict"
    std::string_view needs; // for an option that takes the next word as its value, the reason
                            // given where there is none ("the option needs a file"); empty for
                            // a switch
    std::string_view excludes = {}; // an option it cannot go with,
    std::string_view conflict = {}; // and why, said of this one
};

// What a call asks for.
enum class Asks { run, help, version, refused };

struct Arguments {
    Asks asks = Asks::run;
    const char* refused = nullptr;  // where refused: the word
    std::string refusal;            // and why
    std::vector<const char*> words; // the positional words
    // A word among them that is an option of the table, before any `--`: an option placed after
    // the positional words.
    const char* late_option = nullptr;

    struct Given {
        std::string_view name;
        const char* value; // nullptr for a switch
    };
    std::vector<Given> options; // in the order given

    // The lists read, which the run must not write into, and the failure of one that could not
    // be read (none where all were).
    std::vector<system::file_system::Identity> lists;
    work::Result list_failure;
    // The words the lists held, where the words above point.
    std::shared_ptr<std::deque<std::string>> list_words;

    // Whether the option was given; its last value, nullptr where none; all its values in order.
    bool given(std::string_view name) const;
    const char* last(std::string_view name) const;
    std::vector<const char*> all(std::string_view name) const;
};

// Whether `@LIST` among the options is read as a list of further words.
enum class Lists { not_read, read };

Arguments read_arguments(std::span<const Option> table, int argc, char** argv,
                         Lists lists = Lists::not_read);

// Whether word, among the options, would be read as one: an option of the table by its name
// alone or as --name=value, --help, -h or --version, and with lists read, @LIST.
bool names_option(std::span<const Option> table, std::string_view word,
                  Lists lists = Lists::not_read);

// What a program's usage says, and the positional words its run takes.
struct Usage {
    std::string_view program;
    std::string_view text;                    // printed where the call makes no run
    std::string_view help;                    // printed after it where --help asks for it
    std::span<const std::string_view> labels; // of the positional words, as the usage names them
    std::size_t needed;                       // how many of them a run needs
    std::size_t most;                         // and takes at most
    // Whether the line that names a missing word needs an option in the call: a call of
    // positional words alone then keeps the usage alone.
    bool missing_told_with_options = false;
    // Whether an option after the positional words is refused, rather than taken as a word.
    bool refuses_late_options = true;
};

// Where the call makes no run (it asks for the help or the version, refuses, or lacks a word):
// prints the usage and, on standard error, why, and gives the exit status; nothing where the call
// runs. The version is each program's own to print, before this.
std::optional<int> answer_without_run(const Usage& usage, const Arguments& arguments, int argc);

// Writes what the call asked for (the usage, the version, a report) on standard output, and gives
// the exit status: a failure to write it is the run's, said with its reason; a reader that went
// away is none.
int say_answer(std::string_view program, std::string_view text);

} // namespace quarlow::cli
