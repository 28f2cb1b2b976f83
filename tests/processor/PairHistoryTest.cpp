// SPDX-License-Identifier: GPL-3.0-or-later
#include "processor/PairHistory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <numeric>
#include <thread>
#include <vector>

namespace
{
// Pushes first, first + 1, ... as X and their negatives as Y.
void pushCounting(PairHistory& history, double first, int n)
{
    std::vector<double> x(static_cast<size_t>(n));
    std::iota(x.begin(), x.end(), first);
    std::vector<double> y(x);
    for (auto& v : y)
        v = -v;
    history.push(x.data(), y.data(), n);
}

// Builds floats because read() returns floats, although push takes doubles.
std::vector<float> counting(float first, int n)
{
    std::vector<float> v(static_cast<size_t>(n));
    std::iota(v.begin(), v.end(), first);
    return v;
}
} // namespace

TEST(PairHistory, HoldsTheNewestPairsOldestFirstAndEmptiesOnPrepare)
{
    PairHistory history;
    pushCounting(history, 1.0, 10);
    EXPECT_TRUE(history.read().x.empty()) << "nothing is kept before the first prepare";

    history.prepare(1000);
    pushCounting(history, 1.0, 10);
    EXPECT_EQ(history.read().x, counting(1.0f, 10));

    // Past the capacity, in pushes larger than it too.
    pushCounting(history, 11.0, 2500);
    pushCounting(history, 2511.0, 300);
    const auto held = history.read();
    // The pushes cover 11 to 2510 and then 2511 to 2810. The newest 1000 are 1811 to 2810: 700
    // from the first push and 300 from the second.
    EXPECT_EQ(held.x, counting(1811.0f, 1000));
    ASSERT_EQ(held.y.size(), 1000u);
    for (size_t k = 0; k < held.y.size(); ++k)
        ASSERT_EQ(held.y[k], -held.x[k]) << k;

    // Preparing with the same capacity still drops the old pairs.
    history.prepare(1000);
    EXPECT_TRUE(history.read().x.empty());
    // With capacity 0 a push is accepted but leaves nothing behind.
    history.prepare(0);
    pushCounting(history, 1.0, 10);
    EXPECT_TRUE(history.read().x.empty());
    EXPECT_EQ(history.capacity(), 0u);
}

TEST(PairHistory, KeepsSilenceWithoutXAndOutOfRangeSamplesAsInfinities)
{
    PairHistory history;
    history.prepare(16);
    const double inf = std::numeric_limits<double>::infinity();
    const double y[] = { 1e300, -1e300, inf, std::numeric_limits<double>::quiet_NaN(), 0.25 };
    // Without X the pairs are still kept, with 0 as X. The values of 1e300 exceed the float range
    // and have to arrive as infinities of the same sign.
    history.push(nullptr, y, 5);
    history.push(y, nullptr, 5); // no Y: nothing
    const auto held = history.read();
    // Five and not ten, as the push without Y added nothing.
    ASSERT_EQ(held.y.size(), 5u);
    EXPECT_EQ(held.x, std::vector<float>(5, 0.0f));
    EXPECT_EQ(held.y[0], std::numeric_limits<float>::infinity());
    EXPECT_EQ(held.y[1], -std::numeric_limits<float>::infinity());
    EXPECT_EQ(held.y[2], std::numeric_limits<float>::infinity());
    // A NaN is unequal even to itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(held.y[3]));
    EXPECT_EQ(held.y[4], 0.25f);
}

TEST(PairHistory, ReadsWhileTheWriterRunsHoldOnlyIntactConsecutivePairs)
{
    // Small, so that the writer overwrites what a read is copying.
    PairHistory history;
    history.prepare(4096);
    constexpr int block = 256;
    constexpr int blocks = 20000;
    std::atomic<bool> done { false };

    std::thread writer(
        [&]
        {
            // Counts stay exact in floats: they restart from 1 below 2^24.
            double next = 1.0;
            for (int b = 0; b < blocks; ++b)
            {
                pushCounting(history, next, block);
                // The counter restarts once the next block would end beyond 2^22 = 4194304. That
                // happens after 16384 blocks of 256, so the 20000 blocks contain one restart.
                next = next + block > (1 << 22) ? 1.0 : next + block;
            }
            done.store(true);
        });

    int reads = 0;
    while (!done.load() || reads < 500)
    {
        const auto held = history.read();
        ++reads;
        ASSERT_EQ(held.x.size(), held.y.size());
        for (size_t k = 0; k < held.x.size(); ++k)
        {
            ASSERT_EQ(held.y[k], -held.x[k]) << "pair " << k << " of read " << reads;
            // A value of 1 is either the start or the restart of the count, so it need not follow
            // its predecessor.
            if (k > 0 && held.x[k] != 1.0f)
                ASSERT_EQ(held.x[k], held.x[k - 1] + 1.0f) << "pair " << k << " of read " << reads;
        }
    }
    writer.join();
    // The writer pushed 5120000 pairs in all, far more than the capacity, so a read at rest has to
    // return a full history.
    EXPECT_EQ(history.read().x.size(), 4096u);
}
