#pragma once

#include <cstddef>

// Every transfer table samples the curve at kTransferTableSize evenly spaced inputs
// from -1 to +1; entry i stands for x_i = 2i/(kTransferTableSize - 1) - 1.
constexpr std::size_t kTransferTableSize = 16384;

// The input value of grid entry i, computed exactly this way wherever a table is built so
// that every stage agrees bit for bit on which entries a sample range covers.
inline double transferGridInput(std::size_t index) noexcept
{
    return 2.0 * static_cast<double>(index) / static_cast<double>(kTransferTableSize - 1) - 1.0;
}
