/*
 * Replaces the non-finite entries of a table with values derived from the finite ones.
 * completeTable settles tables with no or one finite value itself; otherwise it works on a copy,
 * bridging the gaps inside before extending the ends. That order matters because the end slopes
 * are read from the entries next to the outermost values, which may themselves have been gaps.
 */
#include "estimation/TableCompletion.h"

#include <cmath>
#include <cstddef>
#include <optional>

namespace
{
struct ValuedRange
{
    std::size_t first;
    std::size_t last;
};

std::optional<ValuedRange> findValuedRange(const std::vector<double>& table)
{
    std::size_t first = 0;
    while (first < table.size() && !std::isfinite(table[first]))
        ++first;
    if (first == table.size())
        return std::nullopt;

    // Cannot run below zero, since the entry at first is finite and stops it.
    std::size_t last = table.size() - 1;
    while (!std::isfinite(table[last]))
        --last;
    return ValuedRange { first, last };
}
} // namespace

void fillInteriorGaps(std::vector<double>& table)
{
    const auto range = findValuedRange(table);
    if (!range)
        return;

    // The latest valued entry; neighbouring valued entries leave the inner loop nothing to fill.
    std::size_t below = range->first;
    for (std::size_t i = range->first + 1; i <= range->last; ++i)
    {
        if (!std::isfinite(table[i]))
            continue;
        const std::size_t above = i;
        const double span = static_cast<double>(above - below);
        for (std::size_t gap = below + 1; gap < above; ++gap)
            table[gap] = table[below] + static_cast<double>(gap - below) / span * (table[above] - table[below]);
        below = above;
    }
}

void extendEdges(std::vector<double>& table)
{
    const auto range = findValuedRange(table);
    // A single value has no slope, and its neighbours may be gaps or outside the table.
    if (!range || range->first == range->last)
        return;

    const std::size_t first = range->first;
    const std::size_t last = range->last;
    const double lowSlope = table[first + 1] - table[first];
    const double highSlope = table[last] - table[last - 1];
    for (std::size_t i = 0; i < first; ++i)
        table[i] = table[first] - static_cast<double>(first - i) * lowSlope;
    for (std::size_t i = last + 1; i < table.size(); ++i)
        table[i] = table[last] + static_cast<double>(i - last) * highSlope;
}

std::vector<double> completeTable(const std::vector<double>& table)
{
    const auto range = findValuedRange(table);
    if (!range)
        return std::vector<double>(table.size(), 0.0);
    if (range->first == range->last)
        return std::vector<double>(table.size(), table[range->first]);

    std::vector<double> completed = table;
    // For NaN, 1, NaN, 3 this puts 2 in the gap, so the low slope is 1 and the first entry becomes
    // 0.
    fillInteriorGaps(completed);
    extendEdges(completed);
    return completed;
}
