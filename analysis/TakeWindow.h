// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace analysis
{
// What one block of a take's X reaches: its lowest and highest sample.
struct BlockRange
{
    double low = 0.0;
    double high = 0.0;
    bool finite = true; // every sample of the block is a number
};

// Windows whose range comes this close to the widest count as wide: the newest of them is
// taken, as the plug-in's freeze takes the newest samples.
constexpr double wideEnough = 0.99;

// The first block of the `windowBlocks` consecutive blocks over which X covers the widest
// range, block by block (the mean of each block's highest minus lowest, so that one loud block
// does not make a window that is otherwise silent): the loudest steady part of a take, not its
// fade-out or a silent tail. Windows holding a block that is not finite are passed over; nothing when no window is
// left or X is silent throughout.
std::optional<std::size_t> widestWindow(const std::vector<BlockRange>& blocks, std::size_t windowBlocks);
} // namespace analysis
