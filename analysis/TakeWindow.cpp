// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/TakeWindow.h"

#include <algorithm>

namespace analysis
{
// Gives every run of windowBlocks consecutive blocks its mean range, then walks those scores from
// newest to oldest and returns the first that comes within wideEnough of the widest.
std::optional<std::size_t> widestWindow(const std::vector<BlockRange>& blocks, std::size_t windowBlocks)
{
    if (windowBlocks == 0 || blocks.size() < windowBlocks)
        return std::nullopt;
    // The -1 stays on windows passed over below, under the positive bar of the last loop.
    std::vector<double> ranges(blocks.size() - windowBlocks + 1, -1.0);
    double widest = 0.0;
    for (std::size_t first = 0; first < ranges.size(); ++first)
    {
        double sum = 0.0;
        bool usable = true;
        for (std::size_t b = first; b < first + windowBlocks && usable; ++b)
        {
            usable = blocks[b].finite;
            sum += blocks[b].high - blocks[b].low;
        }
        if (!usable)
            continue;
        ranges[first] = sum / static_cast<double>(windowBlocks);
        widest = std::max(widest, ranges[first]);
    }
    if (!(widest > 0.0))
        return std::nullopt;
    // Scores 1.0, 0.995, 0.5 return index 1: 0.995 clears the bar of 0.99.
    for (std::size_t first = ranges.size(); first-- > 0;)
        if (ranges[first] >= wideEnough * widest)
            return first;
    return std::nullopt;
}
} // namespace analysis
