// SPDX-License-Identifier: GPL-3.0-or-later
#include "processor/CaptureRingBuffer.h"

#include <algorithm>

namespace
{
// Keeps the newest sample pairs in a ring that one thread fills while another copies from it, with
// no waiting on the writer's side. push and reset make sequence odd before they touch the slots
// and even again afterwards; readLatest accepts a copy only if it saw the same even value before
// and after. An accepted copy also goes into a cache that stands in when later attempts fail.
// reset leaves that cache alone and raises a generation number, which makes the reader clear it on
// its next call.
constexpr int readAttempts = 3;
}

CaptureRingBuffer::CaptureRingBuffer()
    : ringX(static_cast<size_t>(defaultCapacity)), ringY(static_cast<size_t>(defaultCapacity)),
      cacheX(static_cast<size_t>(defaultCapacity), 0.0), cacheY(static_cast<size_t>(defaultCapacity), 0.0)
{
    // Atomics can be neither copied nor moved, so the vectors get their final size at construction
    // and the slots are set one by one.
    for (int i = 0; i < capacity; ++i)
    {
        ringX[static_cast<size_t>(i)].store(0.0, std::memory_order_relaxed);
        ringY[static_cast<size_t>(i)].store(0.0, std::memory_order_relaxed);
    }
}

void CaptureRingBuffer::push(const double* x, const double* y, int n) noexcept
{
    if (n <= 0)
        return;

    // Single writer: plain loads and stores of the counters are enough, and cheaper than
    // read-modify-write instructions.
    const int64_t sequenceBefore = sequence.load(std::memory_order_relaxed);
    sequence.store(sequenceBefore + 1, std::memory_order_relaxed); // odd: write in progress
    // Keeps the odd value ahead of the slot stores: a reader that picks up a new sample must then
    // also find the counter changed.
    std::atomic_thread_fence(std::memory_order_release);

    std::atomic<double>* const slotsX = ringX.data();
    std::atomic<double>* const slotsY = ringY.data();
    int w = writeIndex.load(std::memory_order_relaxed);
    for (int done = 0; done < n;)
    {
        // Each span stops at the end of the ring. With capacity 10, w 8 and n 5, it writes slots 8
        // and 9, then 0 to 2, and leaves w at 3.
        const int span = std::min(n - done, capacity - w);
        for (int i = 0; i < span; ++i)
        {
            slotsX[w + i].store(x[done + i], std::memory_order_relaxed);
            slotsY[w + i].store(y[done + i], std::memory_order_relaxed);
        }
        done += span;
        w = (w + span == capacity) ? 0 : w + span;
    }
    writeIndex.store(w, std::memory_order_relaxed);
    totalWritten.store(totalWritten.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);

    sequence.store(sequenceBefore + 2, std::memory_order_release); // even: consistent again
}

CaptureRingBuffer::Attempt CaptureRingBuffer::tryCopyConsistent(double* xOut, double* yOut, int n) noexcept
{
    // Acquire pairs with the writer's final release store, so an even value brings that write's
    // samples and writeIndex with it.
    const int64_t before = sequence.load(std::memory_order_acquire);
    if ((before & 1) != 0)
        return Attempt::writeInProgress;

    // Adding capacity keeps the sum from going negative, given n is at most capacity. With
    // capacity 10, writeIndex 3 and n 5, start is 8 and first is 2, so the second loop reads slots
    // 0 to 2.
    const int start = (capacity + writeIndex.load(std::memory_order_relaxed) - n) % capacity;
    const int first = std::min(n, capacity - start);
    for (int i = 0; i < first; ++i)
    {
        xOut[i] = ringX[static_cast<size_t>(start + i)].load(std::memory_order_relaxed);
        yOut[i] = ringY[static_cast<size_t>(start + i)].load(std::memory_order_relaxed);
    }
    for (int i = first; i < n; ++i)
    {
        xOut[i] = ringX[static_cast<size_t>(i - first)].load(std::memory_order_relaxed);
        yOut[i] = ringY[static_cast<size_t>(i - first)].load(std::memory_order_relaxed);
    }

    // Keeps the slot loads before the second look at the counter; without it a torn copy could
    // pass as consistent.
    std::atomic_thread_fence(std::memory_order_acquire);
    return sequence.load(std::memory_order_relaxed) == before ? Attempt::consistent : Attempt::torn;
}

void CaptureRingBuffer::copyFromCache(double* xOut, double* yOut, int n) noexcept
{
    const int cached = std::min(n, cacheCount);
    std::copy_n(cacheX.begin(), cached, xOut);
    std::copy_n(cacheY.begin(), cached, yOut);
    std::fill(xOut + cached, xOut + n, 0.0);
    std::fill(yOut + cached, yOut + n, 0.0);
}

void CaptureRingBuffer::forgetCacheIfReset() noexcept
{
    const uint64_t generation = resetGeneration.load(std::memory_order_acquire);
    if (generation == cacheGeneration)
        return;

    std::fill(cacheX.begin(), cacheX.end(), 0.0);
    std::fill(cacheY.begin(), cacheY.end(), 0.0);
    cacheCount = 0;
    cacheGeneration = generation;
}

void CaptureRingBuffer::readLatest(double* xOut, double* yOut, int n) noexcept
{
    if (n <= 0)
        return;

    // More than the ring holds: the pairs before its oldest one never existed.
    if (n > capacity)
    {
        const int missing = n - capacity;
        std::fill(xOut, xOut + missing, 0.0);
        std::fill(yOut, yOut + missing, 0.0);
        xOut += missing;
        yOut += missing;
        n = capacity;
    }

    // Must come before the attempts, or a fallback could return pairs from before the reset.
    forgetCacheIfReset();

    for (int tries = 0; tries < readAttempts; ++tries)
    {
        const Attempt attempt = tryCopyConsistent(xOut, yOut, n);
        if (attempt == Attempt::consistent)
        {
            // Only a verified copy reaches the cache, so a torn one is never handed out later.
            std::copy_n(xOut, n, cacheX.begin());
            std::copy_n(yOut, n, cacheY.begin());
            cacheCount = n;
            return;
        }

        // An open write may last a while, so a full enough cache is used at once. A torn copy is
        // retried, as the write that spoiled it may be over.
        if (attempt == Attempt::writeInProgress && cacheCount >= n)
        {
            copyFromCache(xOut, yOut, n);
            return;
        }
    }

    copyFromCache(xOut, yOut, n);
}

void CaptureRingBuffer::reset() noexcept
{
    sequence.fetch_add(1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);

    for (int i = 0; i < capacity; ++i)
    {
        ringX[static_cast<size_t>(i)].store(0.0, std::memory_order_relaxed);
        ringY[static_cast<size_t>(i)].store(0.0, std::memory_order_relaxed);
    }
    writeIndex.store(0, std::memory_order_relaxed);
    totalWritten.store(0, std::memory_order_relaxed);
    // The cache belongs to the reader, so it is only marked as outdated here.
    resetGeneration.fetch_add(1, std::memory_order_release);

    sequence.fetch_add(1, std::memory_order_release);
}
