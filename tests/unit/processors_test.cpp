// A thread moved off the processor it shares, and let run where it could before.
#include "system/processors.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace {

using namespace quarlow::system;

TEST(Processors, MoveOffPutsTheThreadOnAnotherProcessorAndGivesItsSetBack) {
#if defined(__linux__)
    cpu_set_t original;
    ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
    // The tests' thread runs where it ran before, however this test ends.
    struct Restore {
        const cpu_set_t& set;
        ~Restore() { (void)sched_setaffinity(0, sizeof set, &set); }
    } restore{original};
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &original)) {
            allowed.push_back(cpu);
        }
    }
    if (allowed.size() < 2) {
        GTEST_SKIP() << "the tests may run on one processor alone here";
    }
    const auto set_of = [](std::initializer_list<int> cpus) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (const int cpu : cpus) {
            CPU_SET(cpu, &set);
        }
        return set;
    };
    // Two processors, the lowest and the highest the tests may run on, the thread on each in
    // turn.
    const int low = allowed.front();
    const int high = allowed.back();
    const cpu_set_t two = set_of({low, high});
    for (const auto& [from, to] : {std::pair{low, high}, std::pair{high, low}}) {
        SCOPED_TRACE(from);
        const cpu_set_t one = set_of({from});
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
        ASSERT_EQ(processors::current(), from);
        processors::move_off(from);
        EXPECT_EQ(processors::current(), to);
        cpu_set_t after;
        ASSERT_EQ(sched_getaffinity(0, sizeof after, &after), 0);
        EXPECT_TRUE(CPU_EQUAL(&after, &two));
    }
    // A processor the thread is not on, or none: nothing changes.
    ASSERT_EQ(sched_setaffinity(0, sizeof original, &original), 0);
    processors::move_off(-1);
    processors::move_off(CPU_SETSIZE);
    cpu_set_t after;
    ASSERT_EQ(sched_getaffinity(0, sizeof after, &after), 0);
    EXPECT_TRUE(CPU_EQUAL(&after, &original));
    // On one processor alone, the thread stays.
    const cpu_set_t one = set_of({low});
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    processors::move_off(low);
    EXPECT_EQ(processors::current(), low);
#else
    EXPECT_EQ(processors::current(), -1);
    processors::move_off(0); // nothing to do, and nothing done
#endif
}

} // namespace
