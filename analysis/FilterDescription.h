// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/FilterSeparation.h"

#include <optional>
#include <string>

namespace analysis
{
// The filtering found around the curve, in the terms every place that shows it uses: the
// printout, the picture and the window each phrase these facts, and only these.
struct FilterDescription
{
    enum class Finding
    {
        notEstimated, // the capture is no steady tone
        notExplained, // the harmonics turn as no filtering around a static curve turns them
        none,         // nothing worth taking out
        delayOnly,    // only a delay, which the tone's phase aligned
        highPasses    // high-passes before and/or after the curve
    };
    Finding finding = Finding::notEstimated;
    double toneHz = 0.0;
    std::optional<double> beforeHz; // equivalent first-order corners, where found
    std::optional<double> afterHz;
    bool compensated = false; // taken out of the capture the curve was measured from

    // "high-pass ≈ 12 Hz before, ≈ 7.0 Hz after the curve" for high-passes; empty otherwise.
    std::string highPassText() const;
};

// `compensated`: whether the measurement took them out. A rate that is not positive gives no
// frequencies.
FilterDescription describeFilters(const FilterSeparation& filters, bool compensated, double sampleRate);
} // namespace analysis
