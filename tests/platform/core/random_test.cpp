/*
 * Pins the exact numbers that rand gives for known seeds and checks that each thread keeps a
 * sequence of its own. The generator is also used as an object, where a seed must give the same
 * numbers as it does through srand.
 */
#include "platform/core/random.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

std::vector<int> Draw(int count) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
        out.push_back(rand());
    return out;
}

TEST(Random, DeviceSequenceForKnownSeeds) {
    srand(1);
    EXPECT_EQ(Draw(6), (std::vector<int>{41, 18467, 6334, 26500, 19169, 15724}));
    srand(0xDEADBEEF);
    EXPECT_EQ(Draw(4), (std::vector<int>{18337, 16920, 18732, 19770}));
    srand(0);
    EXPECT_EQ(Draw(3), (std::vector<int>{38, 7719, 21238}));
    EXPECT_EQ(RAND_MAX, 32767);

    platform::DeviceRandom own(0xDEADBEEF);
    EXPECT_EQ(own.Next(), 18337);
    own.Seed(1);
    EXPECT_EQ(own.Next(), 41);
}

TEST(Random, EachThreadHasItsOwnState) {
    srand(0);
    // Uses up 38, the first number for seed 0, so 7719 and 21238 must follow after both threads
    // have run.
    rand();
    std::vector<int> fresh, seeded;
    std::thread([&] { fresh = Draw(2); }).join(); // unseeded: as if seeded with 1
    std::thread([&] {
        srand(0xDEADBEEF);
        seeded = Draw(1);
    }).join();
    EXPECT_EQ(fresh, (std::vector<int>{41, 18467}));
    EXPECT_EQ(seeded, (std::vector<int>{18337}));
    EXPECT_EQ(Draw(2), (std::vector<int>{7719, 21238})); // this thread's sequence went on undisturbed
}

} // namespace
