/*
 * Turns the text of a TOC into tracks, each a list of byte ranges, in two passes. tokens_of first
 * cuts the text into words, quoted names and braces, each with its line; Reader then takes them
 * one statement at a time, and each handler consumes its own arguments through a shared position.
 * Statements act on the last track added, so lengths are converted with that track's mode and
 * sub-channel as they are read. The first error stops the reading, and read_toc then returns its
 * message without a TOC.
 */
#include "disc/toc_reader.hpp"

#include "disc/cue_sheet.hpp"
#include "disc/sector.hpp"
#include "disc/time_text.hpp"

#include <algorithm>
#include <array>

namespace quarlow::disc {

namespace {

constexpr std::uint32_t subchannel_bytes = 96;
constexpr std::uint64_t bytes_per_sample = 4; // 16 bits, two channels

struct ModeWord {
    std::string_view word;
    TrackMode mode;
};

// The order matters to toc_mode_word, which takes the first match: MODE2 and MODE2_FORM_MIX share
// mode2_2336, so that mode is written as MODE2.
constexpr std::array<ModeWord, 8> mode_words = {{
    {"AUDIO", TrackMode::audio},
    {"MODE1", TrackMode::mode1_2048},
    {"MODE1_RAW", TrackMode::mode1_2352},
    {"MODE2", TrackMode::mode2_2336},
    {"MODE2_FORM1", TrackMode::mode2_2048},
    {"MODE2_FORM2", TrackMode::mode2_2324},
    {"MODE2_FORM_MIX", TrackMode::mode2_2336},
    {"MODE2_RAW", TrackMode::mode2_2352},
}};

// The words that a track's flags and the header are made of, which say nothing of its bytes.
constexpr std::array<std::string_view, 9> flag_words = {"CD_DA",
                                                        "CD_ROM",
                                                        "CD_ROM_XA",
                                                        "CD_I",
                                                        "COPY",
                                                        "NO",
                                                        "PRE_EMPHASIS",
                                                        "TWO_CHANNEL_AUDIO",
                                                        "FOUR_CHANNEL_AUDIO"};

// The value is empty for braces; a text's value has its quotes taken off and its escapes read. The
// line is kept for error messages and TocTrackLines.
struct Token {
    enum class Kind { word, text, open, close };
    Kind kind = Kind::word;
    std::string value;
    std::size_t line = 0;
};

bool is_octal(char c) {
    return c >= '0' && c <= '7';
}

// The words, quoted names, and braces of the text, its comments left out.
bool tokens_of(std::string_view text, std::vector<Token>& tokens, std::string& error) {
    std::size_t line = 1;
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c == '\n') {
            ++line;
            ++at;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++at;
        } else if (text.substr(at, 2) == "//") {
            // Stops at the newline, not after it, so that the branch above counts the line. With
            // no newline left, find gives npos and min turns it into the end of the text.
            at = std::min(text.find('\n', at), text.size());
        } else if (c == '{' || c == '}') {
            tokens.push_back({c == '{' ? Token::Kind::open : Token::Kind::close, {}, line});
            ++at;
        } else if (c == '"') {
            Token token{Token::Kind::text, {}, line};
            for (++at;; ++at) {
                // A name must end on its own line, so line needs no counting inside the quotes.
                if (at >= text.size() || text[at] == '\n') {
                    error = "line " + std::to_string(line) + ": a double quote without its end";
                    return false;
                }
                if (text[at] == '"') {
                    ++at;
                    break;
                }
                if (text.substr(at, 2) == "\\\"") {
                    token.value += '"';
                    // Steps onto the escaped quote; the loop's own step then passes it, so it does
                    // not end the name.
                    ++at;
                } else if (text[at] == '\\' && at + 3 < text.size() && text[at + 1] <= '3' &&
                           is_octal(text[at + 1]) && is_octal(text[at + 2]) &&
                           is_octal(text[at + 3])) {
                    token.value +=
                        static_cast<char>((text[at + 1] - '0') * 64 + (text[at + 2] - '0') * 8 +
                                          (text[at + 3] - '0'));
                    at += 3;
                } else {
                    token.value += text[at];
                }
            }
            tokens.push_back(std::move(token));
        } else {
            // A slash does not end a word, so // begins a comment only where a token could begin:
            // a//b is one word.
            const auto end = std::min(text.find_first_of(" \t\r\n\f\v{}\"", at), text.size());
            tokens.push_back({Token::Kind::word, std::string(text.substr(at, end - at)), line});
            at = end;
        }
    }
    return true;
}

// A value as a TOC gives it: a count, or mm:ss:ff.
struct Value {
    std::uint64_t count = 0;
    bool blocks = false; // mm:ss:ff, a count of blocks
};

// A TOC's counts and the fields of its times: up to 15 digits, far from overflowing.
constexpr std::size_t most_digits = 15;

bool digits(std::string_view text, std::uint64_t& value) {
    const auto read = decimal_value(text, most_digits);
    // The value is set to 0 on failure, so a caller must go by the result and not by the value.
    value = read.value_or(0);
    return read.has_value();
}

bool value_of(std::string_view text, Value& value) {
    // A colon alone decides the form: text with one is read as a time or refused, never as a plain
    // count.
    value.blocks = text.find(':') != std::string_view::npos;
    const auto read =
        value.blocks ? msf_frames(text, most_digits) : decimal_value(text, most_digits);
    value.count = read.value_or(0);
    return read.has_value();
}

// One pass over the tokens, for a single call of read(). toc_ and lines_ grow together, so that a
// track or part has the same index in both; they are whole only once read() has returned true.
class Reader {
public:
    explicit Reader(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    bool read() {
        while (at_ < tokens_.size()) {
            // at_ is already past the statement's word when its handler runs, so the handler finds
            // its first argument at at_. The reference stays good because tokens_ is not changed
            // while reading.
            const Token& token = tokens_[at_++];
            if (token.kind != Token::Kind::word) {
                return fail(token, token.kind == Token::Kind::text ? "a name where none belongs"
                                                                   : "a brace where none belongs");
            }
            if (!statement(token)) {
                return false;
            }
        }
        if (toc_.tracks.empty()) {
            error_ = "it names no track";
            return false;
        }
        // Checked only at the end, since a track's parts may come after any number of its other
        // statements.
        for (std::size_t i = 0; i < toc_.tracks.size(); ++i) {
            if (toc_.tracks[i].parts.empty()) {
                error_ = "track " + std::to_string(i + 1) + " holds nothing";
                return false;
            }
        }
        return true;
    }

    Toc& toc() { return toc_; }
    std::vector<TocTrackLines>& lines() { return lines_; }
    const std::string& error() const { return error_; }

private:
    // Returns false so that a handler can set the message and give up in one return.
    bool fail(const Token& token, const std::string& why) {
        error_ = "line " + std::to_string(token.line) + ": " + why;
        return false;
    }

    // Looks without moving at_; null both at the end of the tokens and before a token of another
    // kind.
    const Token* peek(Token::Kind kind) const {
        return at_ < tokens_.size() && tokens_[at_].kind == kind ? &tokens_[at_] : nullptr;
    }

    // The next token where it is a value, else none.
    std::optional<Value> next_value() {
        Value value;
        const Token* token = peek(Token::Kind::word);
        // A word that is no value is left in place. This is what lets a length be optional: in
        // DATAFILE "a" followed by TRACK, TRACK stays for the next statement.
        if (token == nullptr || !value_of(token->value, value)) {
            return std::nullopt;
        }
        ++at_;
        return value;
    }

    // A value in the bytes of the track's blocks.
    std::uint64_t bytes_of(const Value& value) const {
        // Needs a track, which statement() makes sure of. The same digits mean different sizes:
        // 588 is 588 * 4 = 2352 bytes in an audio track but 588 bytes in a data track, while
        // 00:02:00 is 150 blocks of whatever size the track has.
        const TocTrack& track = toc_.tracks.back();
        return value.blocks                     ? value.count * track.block_size()
               : track.mode == TrackMode::audio ? value.count * bytes_per_sample
                                                : value.count;
    }

    bool skip_block(const Token& at) {
        if (peek(Token::Kind::open) == nullptr) {
            return fail(at, at.value + " takes a block in braces");
        }
        // The check above makes the first token an opening brace, so depth is 1 after the first
        // round and reaches 0 only at the brace that matches it: { { } } goes 1, 2, 1, 0. Braces
        // within quoted names are part of text tokens and do not count.
        for (std::size_t depth = 0; at_ < tokens_.size();) {
            const Token& token = tokens_[at_++];
            depth += token.kind == Token::Kind::open ? 1 : 0;
            depth -= token.kind == Token::Kind::close ? 1 : 0;
            if (depth == 0) {
                return true;
            }
        }
        return fail(at, at.value + " has no closing brace");
    }

    bool track_line(const Token& at) {
        const Token* mode = peek(Token::Kind::word);
        // A missing mode and an unknown one both end up as end(), and the message then tells them
        // apart.
        const auto known = mode == nullptr
                               ? mode_words.end()
                               : std::ranges::find(mode_words, mode->value, &ModeWord::word);
        if (known == mode_words.end()) {
            return fail(at, mode == nullptr
                                ? std::string("TRACK takes a mode")
                                : "a track of mode " + mode->value + ", which a TOC has not");
        }
        ++at_;
        if (toc_.tracks.size() >= most_tracks) {
            return fail(at, "more than 99 tracks");
        }
        TocTrack& track = toc_.tracks.emplace_back();
        // Added along with the track, since add_part and pregap write to the back of both lists.
        lines_.push_back({at.line, 0, false, {}});
        track.mode = known->mode;
        // RW and RW_RAW are taken only here and after ZERO; elsewhere statement() refuses them.
        // They must be known before the first part, because they change block_size() and so each
        // length given in blocks.
        if (const Token* sub = peek(Token::Kind::word);
            sub != nullptr && (sub->value == "RW" || sub->value == "RW_RAW")) {
            track.subchannel = true;
            ++at_;
        }
        return true;
    }

    void add_part(const Token& at, TocPart part) {
        toc_.tracks.back().parts.push_back(std::move(part));
        lines_.back().parts.push_back(at.line);
    }

    void add_file(const Token& at, TocPart part) {
        // A file used by several parts is listed once, at its first use. The name is copied before
        // the part is moved away below.
        if (std::ranges::find(toc_.files, part.file) == toc_.files.end()) {
            toc_.files.push_back(part.file);
        }
        add_part(at, std::move(part));
    }

    // FILE, AUDIOFILE, DATAFILE and FIFO: a name, then their values.
    bool file_part(const Token& at) {
        const Token* name = peek(Token::Kind::text);
        if (name == nullptr) {
            return fail(at, at.value + " takes a name in double quotes");
        }
        ++at_;
        TocPart part{TocPart::Source::file, name->value, 0, std::nullopt};
        // Leaves before add_file, so a FIFO's path is not among Toc::files. Its length is
        // required, unlike that of the other three.
        if (at.value == "FIFO") {
            const auto length = next_value();
            if (!length) {
                return fail(at, "FIFO takes a name and a length");
            }
            part.source = TocPart::Source::fifo;
            part.bytes = bytes_of(*length);
            add_part(at, std::move(part));
            return true;
        }
        if (const Token* offset = peek(Token::Kind::word);
            offset != nullptr && offset->value.starts_with('#')) {
            // A # with nothing after it fails too, as digits refuses empty text.
            if (!digits(std::string_view(offset->value).substr(1), part.offset)) {
                return fail(at, "a byte offset is # and a number");
            }
            ++at_;
        }
        // DATAFILE has no start, so a single value after its name is its length; for FILE and
        // AUDIOFILE the first value is the start.
        const bool audio = at.value != "DATAFILE";
        if (audio) {
            const auto start = next_value();
            if (!start) {
                return fail(at, at.value + " takes a name, a start and a length");
            }
            // Adds to the # offset and does not replace it: #44 and a start of 588 samples give 44
            // + 2352 = 2396.
            part.offset += bytes_of(*start);
        }
        // No length leaves the part open to the file's end, and so does 0 for FILE and AUDIOFILE.
        // A DATAFILE's 0 is kept as a part of no bytes.
        if (const auto length = next_value(); length && !(audio && length->count == 0)) {
            part.bytes = bytes_of(*length);
        }
        add_file(at, std::move(part));
        return true;
    }

    bool zeros(const Token& at) {
        if (at.value == "ZERO") {
            // The mode and sub-channel of its blocks, where given, are the track's own here.
            for (const Token* word = peek(Token::Kind::word);
                 word != nullptr &&
                 (std::ranges::find(mode_words, word->value, &ModeWord::word) != mode_words.end() ||
                  word->value == "RW" || word->value == "RW_RAW");
                 word = peek(Token::Kind::word)) {
                ++at_;
            }
        }
        const auto length = next_value();
        if (!length) {
            return fail(at, at.value + " takes a length");
        }
        add_part(at, {TocPart::Source::zeros, {}, 0, bytes_of(*length)});
        return true;
    }

    bool pregap(const Token& at) {
        TocTrack& track = toc_.tracks.back();
        // started_ holds a track number, so it needs no reset: a new TRACK raises the size past
        // it, and its first value 0 matches no track.
        if (started_ == toc_.tracks.size()) {
            return fail(at,
                        "a second START or PREGAP in track " + std::to_string(toc_.tracks.size()));
        }
        started_ = toc_.tracks.size();
        const auto time = next_value();
        if (time && !time->blocks) {
            return fail(at, at.value + " takes a time, mm:ss:ff");
        }
        lines_.back().start = at.line;
        lines_.back().start_timed = time.has_value();
        if (at.value == "PREGAP") {
            // PREGAP must come before all parts, because pregap_parts = 1 below counts only its
            // own zeros, as the first part.
            if (!time || !track.parts.empty()) {
                return fail(at, "PREGAP takes a time, mm:ss:ff, before the track's data");
            }
            add_part(at, {TocPart::Source::zeros, {}, 0, bytes_of(*time)});
            track.pregap_parts = 1;
        } else if (time) {
            track.pregap_frames =
                static_cast<std::uint32_t>(std::min<std::uint64_t>(time->count, UINT32_MAX));
        } else {
            // A START with no time makes all parts read so far the pregap, so its place among the
            // statements matters; with a time it does not.
            track.pregap_parts = track.parts.size();
        }
        return true;
    }

    bool statement(const Token& at) {
        const std::string& word = at.value;
        // Each flag is a statement by itself, so NO COPY passes through here twice, and flags are
        // accepted anywhere between statements.
        if (std::ranges::find(flag_words, word) != flag_words.end()) {
            return true;
        }
        if (word == "CD_TEXT") {
            return skip_block(at);
        }
        if (word == "CATALOG" || word == "ISRC") {
            if (peek(Token::Kind::text) == nullptr) {
                return fail(at, word + " takes a text in double quotes");
            }
            ++at_;
            return true;
        }
        if (word == "TRACK") {
            return track_line(at);
        }
        const bool part = word == "FILE" || word == "AUDIOFILE" || word == "DATAFILE" ||
                          word == "FIFO" || word == "SILENCE" || word == "ZERO";
        if (!part && word != "START" && word != "PREGAP" && word != "INDEX") {
            return fail(at, "no such statement, " + word);
        }
        // The handlers below use toc_.tracks.back(), which needs at least one track.
        if (toc_.tracks.empty()) {
            return fail(at, word + " before any TRACK");
        }
        if (word == "SILENCE" || word == "ZERO") {
            return zeros(at);
        }
        if (word == "START" || word == "PREGAP") {
            return pregap(at);
        }
        if (word == "INDEX") {
            // An index past INDEX 01 moves no byte.
            if (!next_value()) {
                return fail(at, "INDEX takes a time, mm:ss:ff");
            }
            return true;
        }
        return file_part(at);
    }

    std::vector<Token> tokens_;
    std::size_t at_ = 0;
    std::size_t started_ = 0; // the number of the last track with a START or PREGAP
    Toc toc_;
    std::vector<TocTrackLines> lines_;
    std::string error_;
};

} // namespace

std::string_view toc_mode_word(TrackMode mode) {
    const auto known = std::ranges::find(mode_words, mode, &ModeWord::mode);
    return known == mode_words.end() ? mode_text(mode) : known->word;
}

std::uint32_t TocTrack::block_size() const {
    // A MODE1 track with RW has blocks of 2048 + 96 = 2144 bytes.
    return sector_size(mode) + (subchannel ? subchannel_bytes : 0);
}

TocReading read_toc(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) {
        return {{}, "it holds a zero byte, which no TOC's text has", {}};
    }
    std::vector<Token> tokens;
    std::string error;
    if (!tokens_of(text, tokens, error)) {
        return {{}, error, {}};
    }
    Reader reader(std::move(tokens));
    if (!reader.read()) {
        return {{}, reader.error(), {}};
    }
    // The reader ends with this call, so its TOC and lines are moved out and not copied.
    return {std::move(reader.toc()), {}, std::move(reader.lines())};
}

} // namespace quarlow::disc
