// Plans discs of inputs taken from arbitrary bytes: audio lengths, data blocks, the layout and
// the options. Whatever the inputs, the answer is a plan or a reason, and a plan's CUE sheet and
// TOC, read back, put every track where the plan has it.
#include "disc/disc_plan.hpp"

#include "fuzz/require.hpp"
#include "tests/support/plan_check.hpp"

#include <cstdio>
#include <cstring>

using quarlow_fuzz::require;

namespace {

// The input's bytes taken a few at a time, zeros past its end.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return size_ == 0; }
    std::uint32_t take(std::size_t count) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < count && size_ > 0; ++i, ++data_, --size_) {
            value = value << 8 | *data_;
        }
        return value;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarlow::disc;
    Bytes bytes(data, size);
    const std::uint32_t flags = bytes.take(1);
    DiscInputs inputs;
    inputs.layout = static_cast<Layout>(flags % 3);
    inputs.second_data_track = (flags & 4) != 0;
    inputs.toc = (flags & 8) != 0;
    inputs.first_track_given = (flags & 16) != 0;
    // Lengths of up to 16 Mi blocks or bytes, so that long discs and discs too long come too.
    inputs.data_blocks = bytes.take(3);
    inputs.audio_bytes.push_back(inputs.first_track_given ? bytes.take(3) * 7 : 0);
    while (!bytes.empty() && inputs.audio_bytes.size() < 110) {
        inputs.audio_bytes.push_back(std::uint64_t{bytes.take(3)} * 13);
    }
    inputs.sheet_name = "disc.cue";
    inputs.data_name = "data.iso";
    const Planning planning = plan_disc(inputs);
    require(planning.plan.has_value() != !planning.error.empty(), "a plan or a reason");
    if (planning.plan) {
        const std::string disagreement = quarlow_test::plan_disagreement(*planning.plan);
        if (!disagreement.empty()) {
            std::fprintf(stderr, "%s\n", disagreement.c_str());
        }
        require(disagreement.empty(), "the sheet and the TOC read back to the plan's tracks");
    }
    return 0;
}
