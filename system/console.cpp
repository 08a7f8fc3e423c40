#include "system/console.hpp"

#include "system/file_system.hpp"

#include <cerrno>
#include <cstdint>
#include <string>

namespace quarlow::system {

namespace {

Error write_text(Stream stream, std::string_view text) {
    // Standard output and standard error stay open: the descriptor is only lent here.
    file_system::File descriptor(stream == Stream::output ? 1 : 2);
    const Error error = file_system::write_all(
        descriptor, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    (void)descriptor.release();
    return error;
}

} // namespace

void say(Stream stream, std::string_view text) {
    // Nobody may be left to read it, and the run goes on.
    (void)write_text(stream, text);
}

Error say_result(Stream stream, std::string_view text) {
    const Error error = write_text(stream, text);
    return error.number == EPIPE ? Error{} : error;
}

void say_reason(std::string_view program, std::string_view subject, const Error& reason) {
    std::string line(program);
    line.append(": ").append(subject).append(": ").append(reason_text(reason)).append("\n");
    say(Stream::errors, line);
}

} // namespace quarlow::system
