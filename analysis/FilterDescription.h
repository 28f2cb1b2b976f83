// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/FilterSeparation.h"

#include <array>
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
        highPasses,   // high-passes before and/or after the curve
        overTheBand,  // identified over the whole band (the probe's band section)
        onTheTake,    // coupling filters found on a take's own material
        takeShowsNone,   // a take that would show coupling filters shows none
        takeUnexplained, // no curve between coupling filters explains the take
        takeTooShort,    // a take too short to tell them
        takeTooLittleLowEnd // a take holding too little low end to tell them
    };
    Finding finding = Finding::notEstimated;
    double toneHz = 0.0;
    std::optional<double> beforeHz; // equivalent first-order corners, where found
    std::optional<double> afterHz;
    bool compensated = false; // taken out of the capture the curve was measured from
    // Over the band: the filter before's shape, the high-pass corners after the curve (Hz, 0:
    // none) and where its response first falls 3 dB under its value at 1 kHz, above it.
    std::optional<BeforeShape> bandBefore;
    std::array<double, 2> bandAfterCornersHz {};
    std::optional<double> bandAfterTopHz;

    // "high-pass ≈ 12 Hz before, ≈ 7.0 Hz after the curve" for high-passes; empty otherwise.
    std::string highPassText() const;
    // "before the curve: high-pass 10 Hz, low shelf +3.0 dB at 200 Hz; after it: high-pass
    // 7.0 Hz, 3 dB down at 6.1 kHz" over the band or on the take; empty otherwise.
    std::string bandText() const;
    // What a take told of its filters: "on the take, before the curve: high-pass 15 Hz; after
    // it: high-pass 8.0 Hz", or why none were taken out; empty for the other findings.
    std::string takeText() const;
};

// `compensated`: whether the measurement took them out. A rate that is not positive gives no
// frequencies.
FilterDescription describeFilters(const FilterSeparation& filters, bool compensated, double sampleRate);
} // namespace analysis
