/*
 * Replaces the global new and delete so that heap use is counted: allocation adds the requested
 * size to a running total and raises a high-water mark, and release subtracts the size it reads
 * back from the block's header. Both counters are atomic, so several threads may allocate at once.
 * To measure one stretch of code, call resetPeak before it and peakBytes after it.
 */
#include "HeapUsage.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<std::size_t> current { 0 };
std::atomic<std::size_t> peak { 0 };

// Each block carries its size in a header aligned for any type.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* allocate(std::size_t size)
{
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (block == nullptr)
        throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(block) = size;
    const std::size_t now = current.fetch_add(size) + size;
    std::size_t seen = peak.load();
    // A failed exchange reloads seen, so the loop ends once this total is stored or another thread
    // has already recorded one as high.
    while (now > seen && !peak.compare_exchange_weak(seen, now))
    {
    }
    return block + kHeader;
}

void release(void* pointer) noexcept
{
    if (pointer == nullptr)
        return;
    auto* block = static_cast<unsigned char*>(pointer) - kHeader;
    current.fetch_sub(*reinterpret_cast<std::size_t*>(block));
    std::free(block);
}
} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void operator delete(void* pointer) noexcept
{
    release(pointer);
}
void operator delete[](void* pointer) noexcept
{
    release(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept
{
    release(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept
{
    release(pointer);
}

namespace heapusage
{
std::size_t currentBytes()
{
    return current.load();
}
std::size_t peakBytes()
{
    return peak.load();
}
void resetPeak()
{
    peak.store(current.load());
}
} // namespace heapusage
