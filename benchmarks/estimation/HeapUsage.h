#pragma once

#include <cstddef>

// Heap bytes allocated through operator new in this process, tracked by the replacement
// operators in HeapUsage.cpp.
namespace heapusage
{
std::size_t currentBytes();
std::size_t peakBytes();
void resetPeak(); // peak := current
} // namespace heapusage
