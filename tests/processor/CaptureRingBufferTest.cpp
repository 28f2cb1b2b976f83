// SPDX-License-Identifier: GPL-3.0-or-later
#include "processor/CaptureRingBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <thread>
#include <vector>

namespace
{
// A ring of X/Y pairs is filled through push and read back through readLatest, which delivers the
// newest pairs with the oldest of them first. The test data counts upwards in X and holds the
// negated value in Y, so a lost, repeated, reordered or mismatched pair breaks a simple pattern.
// An odd sequence counter marks a write in progress, and a read then returns the last copy it
// made, or zeros if there is none. The final test runs a writer thread against a reading one to
// see that windows stay consistent.
constexpr int capacity = CaptureRingBuffer::defaultCapacity;

struct Window
{
    // Parentheses matter here: braces around capacity would make a vector with one element.
    std::vector<double> x = std::vector<double>(capacity);
    std::vector<double> y = std::vector<double>(capacity);
};

Window readAll(CaptureRingBuffer& ring)
{
    Window w;
    ring.readLatest(w.x.data(), w.y.data(), capacity);
    return w;
}

// For first 1 and n 3 this pushes X as 1, 2, 3 and Y as -1, -2, -3.
void pushCounting(CaptureRingBuffer& ring, double first, int n)
{
    std::vector<double> x(static_cast<size_t>(n));
    std::iota(x.begin(), x.end(), first);
    std::vector<double> y(x);
    for (auto& v : y)
        v = -v;
    ring.push(x.data(), y.data(), n);
}
} // namespace

TEST(CaptureRingBuffer, IsAllZerosAfterReset)
{
    CaptureRingBuffer ring;
    // Fills part of the ring first, so that the zeros below come from reset and not from
    // construction.
    pushCounting(ring, 1.0, 1000);
    ring.reset();

    const auto w = readAll(ring);
    EXPECT_EQ(ring.totalWritten.load(), 0);
    EXPECT_TRUE(std::all_of(w.x.begin(), w.x.end(), [](double v) { return v == 0.0; }));
    EXPECT_TRUE(std::all_of(w.y.begin(), w.y.end(), [](double v) { return v == 0.0; }));
}

TEST(CaptureRingBuffer, NewestPairsComeLastAfterLeadingZeros)
{
    CaptureRingBuffer ring;
    pushCounting(ring, 1.0, 10);

    const auto w = readAll(ring);
    for (int i = 0; i < capacity - 10; ++i)
        ASSERT_EQ(w.x[static_cast<size_t>(i)], 0.0) << i;
    for (int k = 0; k < 10; ++k)
    {
        // The ten pairs occupy the end of the window: k = 0 is index capacity - 10 with value 1,
        // and k = 9 is the last index with value 10.
        EXPECT_EQ(w.x[static_cast<size_t>(capacity - 10 + k)], 1.0 + k);
        EXPECT_EQ(w.y[static_cast<size_t>(capacity - 10 + k)], -(1.0 + k));
    }
}

TEST(CaptureRingBuffer, TotalWrittenKeepsCountingPastCapacityWhileRingHoldsNewest)
{
    CaptureRingBuffer ring;
    for (int done = 0; done < 200000; done += 1000)
        pushCounting(ring, done, 1000);

    EXPECT_EQ(ring.totalWritten.load(), 200000);
    const auto w = readAll(ring);
    // The values pushed are 0 to 199999. The ring keeps the last capacity of them, so the oldest
    // one left is 200000 - capacity.
    EXPECT_EQ(w.x.front(), 200000.0 - capacity);
    EXPECT_EQ(w.x.back(), 199999.0);
    EXPECT_EQ(w.y.back(), -199999.0);
}

TEST(CaptureRingBuffer, ShorterReadsAndOversizedPushesStayInOrder)
{
    CaptureRingBuffer ring;
    pushCounting(ring, 0.0, capacity + 5); // wraps inside one push

    std::vector<double> x(3), y(3);
    ring.readLatest(x.data(), y.data(), 3);
    // The push ran from 0 to capacity + 4, so these are its last three values.
    EXPECT_EQ(x, (std::vector<double> { capacity + 2.0, capacity + 3.0, capacity + 4.0 }));
    EXPECT_EQ(ring.totalWritten.load(), capacity + 5);
}

// Holds the ring's sequence odd, as a writer stuck in the middle of a push would.
struct CaptureRingBufferProbe
{
    // Each call adds one, so beginWrite makes an even counter odd and endWrite makes it even
    // again. They have to be used in pairs.
    static void beginWrite(CaptureRingBuffer& ring) { ring.sequence.fetch_add(1); }
    static void endWrite(CaptureRingBuffer& ring) { ring.sequence.fetch_add(1); }
};

TEST(CaptureRingBuffer, ReadDuringWriteFallsBackToLastConsistentCopy)
{
    CaptureRingBuffer ring;
    pushCounting(ring, 1.0, 8);
    std::vector<double> x(8), y(8);
    ring.readLatest(x.data(), y.data(), 8); // cached: 1..8

    // Newer pairs are in the ring now, so a read that ignored the odd sequence would return 100
    // and up.
    pushCounting(ring, 100.0, 8);
    CaptureRingBufferProbe::beginWrite(ring);

    std::vector<double> gotX(8), gotY(8);
    ring.readLatest(gotX.data(), gotY.data(), 8);
    EXPECT_EQ(gotX, x);
    EXPECT_EQ(gotY, y);

    // A longer read than the cache holds: the cached pairs, then zeros.
    std::vector<double> longX(12, -1.0), longY(12, -1.0);
    // The buffers start at -1, which shows that the last four zeros are really written and not
    // just left alone.
    ring.readLatest(longX.data(), longY.data(), 12);
    EXPECT_EQ(longX, (std::vector<double> { 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0 }));
    EXPECT_EQ(longY, (std::vector<double> { -1, -2, -3, -4, -5, -6, -7, -8, 0, 0, 0, 0 }));

    CaptureRingBufferProbe::endWrite(ring);
    // With the sequence even again, the read copies from the ring and no longer from the cache.
    ring.readLatest(gotX.data(), gotY.data(), 8);
    EXPECT_EQ(gotX.front(), 100.0);
}

TEST(CaptureRingBuffer, ReadDuringWriteWithNoCacheYieldsZeros)
{
    CaptureRingBuffer ring;
    pushCounting(ring, 1.0, 8);
    std::vector<double> x(8), y(8);
    ring.readLatest(x.data(), y.data(), 8);
    ring.reset(); // the reader's cache goes with the ring's contents
    pushCounting(ring, 1.0, 8);
    CaptureRingBufferProbe::beginWrite(ring);

    std::vector<double> gotX(8, -1.0), gotY(8, -1.0);
    ring.readLatest(gotX.data(), gotY.data(), 8);
    EXPECT_EQ(gotX, std::vector<double>(8, 0.0));
    EXPECT_EQ(gotY, std::vector<double>(8, 0.0));
}

TEST(CaptureRingBuffer, ConcurrentReadsNeverSeeTornOrMixedWindows)
{
    CaptureRingBuffer ring;
    constexpr int block = 512;
    constexpr int blocks = 4000;
    std::atomic<bool> done { false };

    std::thread writer(
        [&]
        {
            std::vector<double> x(block), y(block);
            double next = 1.0;
            for (int b = 0; b < blocks; ++b)
            {
                for (int i = 0; i < block; ++i, next += 1.0)
                {
                    x[static_cast<size_t>(i)] = next;
                    y[static_cast<size_t>(i)] = -next;
                }
                ring.push(x.data(), y.data(), block);
            }
            done.store(true);
        });

    // A window spans eight pushes of 512, so many reads overlap data from several writes.
    constexpr int window = 4096;
    std::vector<double> x(window), y(window);
    int reads = 0;
    // Goes on until the writer has finished and at least 2000 reads were made, however the two
    // threads are scheduled.
    while (!done.load() || reads < 2000)
    {
        ring.readLatest(x.data(), y.data(), window);
        ++reads;

        // One consistent run: a (possibly empty) prefix of zeros from before the first
        // push, then consecutive counts, with Y always the negated X of the same pair.
        size_t i = 0;
        // Zero can mark unwritten places because the counts start at 1.
        while (i < x.size() && x[i] == 0.0)
            ++i;
        for (size_t k = i; k < x.size(); ++k)
        {
            ASSERT_EQ(y[k], -x[k]) << "pair " << k << " of read " << reads;
            // The first counted pair has no counted predecessor, so the step of one is checked
            // from the second on.
            if (k > i)
                ASSERT_EQ(x[k], x[k - 1] + 1.0) << "pair " << k << " of read " << reads;
        }
        for (size_t k = 0; k < i; ++k)
            ASSERT_EQ(y[k], 0.0);
    }
    writer.join();
    EXPECT_GE(reads, 2000);
}
