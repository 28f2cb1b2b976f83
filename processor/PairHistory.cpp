// SPDX-License-Identifier: GPL-3.0-or-later
#include "processor/PairHistory.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// A double outside float's range converts with undefined behaviour: it is kept as an infinity.
float stored(double v) noexcept
{
    // The limit is held as a double, so the comparison happens before any narrowing.
    constexpr double largest = std::numeric_limits<float>::max();
    constexpr float infinity = std::numeric_limits<float>::infinity();
    if (std::abs(v) <= largest)
        return static_cast<float>(v);
    // NaN fails every comparison and ends up in the last branch, while 1e39 becomes infinity.
    return v > 0.0 ? infinity : v < 0.0 ? -infinity : std::numeric_limits<float>::quiet_NaN();
}
} // namespace

// Storage of the right size is kept and only the counters restart; old values stay in the slots
// but count as unwritten. A capacity of 0 turns recording off, because push then finds a null
// pointer.
void PairHistory::prepare(std::size_t capacity)
{
    // Holds off read and capacity while storage is replaced. push does not take this lock, so it
    // must not be running during a call that changes the size.
    const std::lock_guard<std::mutex> lock(storageLock);
    if (storage == nullptr || storage->x.size() != capacity)
    {
        written.store(nullptr, std::memory_order_relaxed);
        storage.reset();
        if (capacity > 0)
            storage = std::make_unique<Storage>(capacity);
    }
    pushed.store(0, std::memory_order_relaxed);
    announced.store(0, std::memory_order_relaxed);
    // Release publishes the finished storage and the zeroed counters together with the pointer.
    written.store(storage.get(), std::memory_order_release);
}

void PairHistory::push(const double* x, const double* y, int n) noexcept
{
    Storage* const s = written.load(std::memory_order_acquire);
    if (s == nullptr || n <= 0 || y == nullptr)
        return;

    const std::uint64_t before = pushed.load(std::memory_order_relaxed);
    const auto count = static_cast<std::uint64_t>(n);
    announced.store(before + count, std::memory_order_relaxed);
    // Orders the announcement before the stores: a reader that sees any of them sees it too.
    std::atomic_thread_fence(std::memory_order_release);

    // In spans that end at the wrap, so that the loops carry no test of their own.
    std::atomic<float>* const slotsX = s->x.data();
    std::atomic<float>* const slotsY = s->y.data();
    const std::size_t size = s->x.size();
    // The running count alone fixes the slot. With size 8 and before 13, writing starts at slot 5,
    // and 5 pairs split into spans of 3 and 2.
    auto slot = static_cast<std::size_t>(before % size);
    for (int done = 0; done < n;)
    {
        const int span = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(n - done), size - slot));
        for (int i = 0; i < span; ++i)
            slotsY[slot + static_cast<std::size_t>(i)].store(stored(y[done + i]), std::memory_order_relaxed);
        // A missing x is recorded as zeros, so both arrays stay aligned pair by pair.
        if (x != nullptr)
            for (int i = 0; i < span; ++i)
                slotsX[slot + static_cast<std::size_t>(i)].store(stored(x[done + i]), std::memory_order_relaxed);
        else
            for (int i = 0; i < span; ++i)
                slotsX[slot + static_cast<std::size_t>(i)].store(0.0f, std::memory_order_relaxed);
        done += span;
        slot = slot + static_cast<std::size_t>(span) == size ? 0 : slot + static_cast<std::size_t>(span);
    }
    // Pairs count as readable only from here; release makes their slots visible to a reader that
    // loads this value.
    pushed.store(before + count, std::memory_order_release);
}

PairHistory::Pairs PairHistory::read() const
{
    // Keeps storage alive during the copy without making push wait.
    const std::lock_guard<std::mutex> lock(storageLock);
    Pairs pairs;
    if (storage == nullptr)
        return pairs;

    const std::uint64_t end = pushed.load(std::memory_order_acquire);
    const std::uint64_t size = storage->x.size();
    // With size 8 and end 13, count is 8 and first is 5, so pairs 5 to 12 are copied, oldest
    // first.
    const std::uint64_t count = std::min(end, size);
    const std::uint64_t first = end - count;
    pairs.x.resize(static_cast<std::size_t>(count));
    pairs.y.resize(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i)
    {
        const auto slot = static_cast<std::size_t>((first + i) % size);
        pairs.x[static_cast<std::size_t>(i)] = storage->x[slot].load(std::memory_order_relaxed);
        pairs.y[static_cast<std::size_t>(i)] = storage->y[slot].load(std::memory_order_relaxed);
    }

    // Pairs older than `size` before what the writer has announced may have been overwritten.
    std::atomic_thread_fence(std::memory_order_acquire);
    const std::uint64_t reached = announced.load(std::memory_order_relaxed);
    const std::uint64_t intact = reached > size ? reached - size : 0;
    // If announced has meanwhile reached 16, intact is 8 and pairs 5 to 7 are dropped. If it is
    // still 13, nothing is lost. The cap at count covers a writer that went round the whole ring.
    const auto lost = static_cast<std::ptrdiff_t>(std::min(count, intact > first ? intact - first : 0));
    // Losses are at the old end, so what remains is an unbroken run of the newest copied pairs,
    // possibly empty.
    pairs.x.erase(pairs.x.begin(), pairs.x.begin() + lost);
    pairs.y.erase(pairs.y.begin(), pairs.y.begin() + lost);
    return pairs;
}

std::size_t PairHistory::capacity() const
{
    const std::lock_guard<std::mutex> lock(storageLock);
    return storage != nullptr ? storage->x.size() : 0;
}
