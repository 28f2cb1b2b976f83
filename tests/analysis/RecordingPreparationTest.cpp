// SPDX-License-Identifier: GPL-3.0-or-later
// A take aligned by the delay found over its window, and cut to end with the window, which moves
// only as far as the delay leaves it without partners.
#include "analysis/RecordingPreparation.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
// White noise, and the same noise `delay` samples later (whole samples), both `length` long.
struct Take
{
    std::vector<double> x, y;
};

Take delayedNoise(std::size_t length, std::ptrdiff_t delay)
{
    std::vector<double> source(length + 20000);
    std::uint64_t state = 3;
    for (auto& v : source)
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        v = static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5;
    }
    Take take;
    for (std::size_t n = 0; n < length; ++n)
    {
        take.x.push_back(source[n + 10000]);
        take.y.push_back(source[static_cast<std::size_t>(static_cast<std::ptrdiff_t>(n) + 10000 - delay)]);
    }
    return take;
}
} // namespace

TEST(RecordingPreparation, TheWindowMovesOnlyAsFarAsTheDelayLeavesItWithoutPartners)
{
    struct Case
    {
        const char* name;
        std::ptrdiff_t delay;      // Y lags X
        std::size_t windowStart;   // in a take of 40000
        std::ptrdiff_t moved;      // the window's move
        bool swapped;
    };
    const Case cases[] = {
        { "aligned, window at the start", 0, 0, 0, false },
        { "Y early, window at the start", -37, 0, 37, true },
        { "Y late, window at the end", 300, 40000 - 16384, -300, false },
        { "Y late, window in the middle", 300, 10000, 0, false },
        { "Y early, window at the end", -300, 40000 - 16384, 0, true },
    };
    for (const auto& c : cases)
    {
        auto take = delayedNoise(40000, c.delay);
        analysis::RecordingRequest request;
        request.windowStart = c.windowStart;
        request.windowLength = 16384;
        request.maxDelay = 2000;
        const auto prepared = analysis::prepareRecording(take.x, take.y, request);
        ASSERT_EQ(prepared.alignment.error, analysis::AlignmentError::None) << c.name;
        ASSERT_TRUE(prepared.found.found) << c.name;
        EXPECT_NEAR(prepared.found.delay, static_cast<double>(c.delay), 0.01) << c.name;
        EXPECT_EQ(prepared.looksSwapped, c.swapped) << c.name;
        EXPECT_EQ(prepared.windowMoved, c.moved) << c.name;
        // The aligned recording ends with the window: its newest pairs are the window's, aligned.
        const auto& a = prepared.alignment;
        ASSERT_EQ(a.x.size(), a.y.size()) << c.name;
        ASSERT_GE(a.x.size(), 16384u) << c.name;
        const auto windowEnd = static_cast<std::ptrdiff_t>(c.windowStart + 16384) + c.moved;
        EXPECT_EQ(static_cast<std::ptrdiff_t>(a.x.size() + a.probeOffset), windowEnd) << c.name;
        EXPECT_EQ(a.x.back(), take.x[static_cast<std::size_t>(windowEnd - 1)]) << c.name;
        EXPECT_EQ(a.y.back(), take.x[static_cast<std::size_t>(windowEnd - 1)]) << c.name << ": Y lines up with X";
    }

    // A take shorter than its window once aligned is left whole, for its length to be refused.
    auto take = delayedNoise(16400, -100);
    analysis::RecordingRequest request;
    request.windowLength = 16384;
    request.maxDelay = 2000;
    const auto short_ = analysis::prepareRecording(take.x, take.y, request);
    EXPECT_EQ(short_.windowMoved, 0);
    EXPECT_LT(short_.alignment.x.size(), 16384u);
}
