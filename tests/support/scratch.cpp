/*
 * Gives a test its own folder under the system's temporary directory, with helpers that write,
 * read and list files in it. Scratch owns the folder from construction to destruction, so paths
 * built from it hold only while it lives. Failures to make, read or write are thrown, while errors
 * on removal are dropped.
 */
#include "support/scratch.hpp"

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>

namespace quarlow_test {

Scratch::Scratch() {
    std::random_device entropy;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("quarlow-test-" + std::to_string(entropy()));
        // create_directory returns false for a name that already exists, so a folder left by
        // another run is not taken over and a new number is drawn.
        if (std::filesystem::create_directory(candidate)) {
            path_ = std::move(candidate);
            return;
        }
    }
    throw std::runtime_error("no scratch folder could be made");
}

Scratch::~Scratch() {
    std::error_code ignored;
    // A test may have closed a folder to new files; its owner may always open it again.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    if (in) {
        bytes.resize(static_cast<std::size_t>(std::filesystem::file_size(path)));
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // An empty file passes with zero bytes read; one that shrank after its size was taken fails
    // here.
    if (!in || in.gcount() != static_cast<std::streamsize>(bytes.size())) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return bytes;
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The flush brings out a full disk here, where the stream's destructor would swallow the
    // error.
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::vector<std::string> list_folder(const std::filesystem::path& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string test_bytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; i += 4) {
        // One generator word fills four bytes, lowest first: for size 6 the second word gives only
        // bytes 4 and 5.
        auto word = generator();
        for (std::size_t j = i; j < std::min(size, i + 4); ++j, word >>= 8) {
            bytes[j] = static_cast<char>(word & 0xFF);
        }
    }
    return bytes;
}

} // namespace quarlow_test
