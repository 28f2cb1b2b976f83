/*
 * Averages y per x bin in one pass over the pairs, then turns sums and counts into means; extra
 * elements of the longer vector are left out.
 */
#include "estimation/BinAveraging.h"

#include "estimation/TransferGrid.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

std::vector<double> averageBins(const std::vector<double>& x, const std::vector<double>& y)
{
    std::vector<double> sums(kTransferTableSize, 0.0);
    std::vector<double> counts(kTransferTableSize, 0.0);
    const std::size_t pairs = std::min(x.size(), y.size());
    constexpr auto lastBin = static_cast<double>(kTransferTableSize - 1);

    for (std::size_t i = 0; i < pairs; ++i)
    {
        // Must come before the bin index: converting NaN to an integer is undefined.
        if (!std::isfinite(x[i]) || !std::isfinite(y[i]))
            continue;
        // Inputs beyond -1 and +1 land in the end bins. If lastBin were 4, x = 0.3 would give 2.6,
        // hence bin 2.
        const double position = (std::clamp(x[i], -1.0, 1.0) + 1.0) * 0.5 * lastBin;
        const auto bin = static_cast<std::size_t>(std::clamp(std::trunc(position), 0.0, lastBin));
        sums[bin] += y[i];
        counts[bin] += 1.0;
    }

    std::vector<double> means(kTransferTableSize, std::numeric_limits<double>::quiet_NaN());
    for (std::size_t bin = 0; bin < kTransferTableSize; ++bin)
        if (counts[bin] > 0.0)
            means[bin] = sums[bin] / counts[bin];
    return means;
}
