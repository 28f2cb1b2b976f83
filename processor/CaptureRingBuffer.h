// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "estimation/CaptureLimits.h"

#include <atomic>
#include <cstdint>
#include <vector>

// Single-writer, single-reader ring of X/Y sample pairs guarded by a sequence lock.
//
// The audio thread pushes pairs; the message thread copies the newest pairs out without
// ever blocking the writer. Every slot and the write index are atomics accessed with
// relaxed ordering: on x86-64 that compiles to the same plain moves, but a slot the writer
// overwrites during a copy is then a stale value the sequence check rejects rather than a
// data race. The counter's release/acquire fences order the slot accesses around it.
class CaptureRingBuffer
{
public:
    static constexpr int defaultCapacity = kLongestCaptureSamples;

    CaptureRingBuffer();

    // Appends n pairs. Audio thread; no allocation, no lock.
    void push(const double* x, const double* y, int n) noexcept;

    // Fills both arrays with the newest n pairs, oldest first. Reader thread only.
    // When every attempt overlaps a write, the last consistent copy is returned instead
    // (padded with zeros), or zeros when there is none yet.
    void readLatest(double* xOut, double* yOut, int n) noexcept;

    // Empties the ring. Called while the writer is idle (prepareToPlay).
    void reset() noexcept;

    int getCapacity() const noexcept { return capacity; }

    // Pairs pushed since construction or the last reset; never wraps.
    std::atomic<int64_t> totalWritten { 0 };

private:
    friend struct CaptureRingBufferProbe; // lets tests hold a write open

    enum class Attempt
    {
        consistent,
        writeInProgress,
        torn
    };

    Attempt tryCopyConsistent(double* xOut, double* yOut, int n) noexcept;
    void copyFromCache(double* xOut, double* yOut, int n) noexcept;
    void forgetCacheIfReset() noexcept;

    const int capacity = defaultCapacity;

    std::vector<std::atomic<double>> ringX;
    std::vector<std::atomic<double>> ringY;
    std::atomic<int64_t> sequence { 0 };
    std::atomic<int> writeIndex { 0 };

    // Reset happens on the writer's side; the reader drops its cache when it sees a new
    // generation, so the reader-owned cache is never written by two threads.
    std::atomic<uint64_t> resetGeneration { 0 };

    // Reader-owned: the last consistent copy.
    std::vector<double> cacheX;
    std::vector<double> cacheY;
    int cacheCount = 0;
    uint64_t cacheGeneration = 0;
};
