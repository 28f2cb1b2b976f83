// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/CaptureAnalysis.h"
#include "analysis/DeviceVerdict.h"
#include "analysis/FilterSeparation.h"
#include "editor/BackgroundWorker.h"
#include "processor/PublishedMeasurement.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The frozen curve as the processor published it, with the pairs it was measured from.
struct FrozenCurve
{
    std::shared_ptr<const PublishedMeasurement> measurement;
    std::uint64_t generation = 0;
};

// What the tool's report says about a measurement, for the frozen curve.
struct FrozenCurveVerdict
{
    std::uint64_t generation = 0;
    bool judged = false; // false when the capture held no pairs to judge
    analysis::DeviceVerdict device;
    analysis::CoveredRange covered;
    analysis::FilterSeparation filters; // found around the curve; estimated on a steady tone only
    bool filtersCompensated = false;    // the curve was measured between them
    bool bandSectionHeld = false;       // compensation would find them over the band (the probe's band section)
    double sampleRate = 0.0;
};

// Judges the published curve on the pairs it was fitted from, as the tool judges a recording it
// measured: branch gap, reproduction error of this method and the other, drift, covered range,
// the filters around the curve, and its clone on the captured pairs before the measured window
// when the capture holds any (the device's validation). Nothing is searched again.
FrozenCurveVerdict judgeFrozenCurve(const FrozenCurve& curve);

// Judges each published curve on a thread of its own. A judgement describes the curve it was
// asked about: any newer request or a forget() makes the older one vanish unseen.
class FrozenVerdictKeeper
{
public:
    FrozenVerdictKeeper();

    // Message thread: a new curve is shown.
    void judge(FrozenCurve curve);
    // Message thread: the curve shown is about to change, or the window went live.
    void forget();
    // Message thread: takes a finished judgement; true when the current one changed.
    bool collect();

    const std::optional<FrozenCurveVerdict>& current() const noexcept { return verdict; }

private:
    std::uint64_t generation = 0;
    std::optional<FrozenCurveVerdict> verdict;
    BackgroundWorker<FrozenCurve, FrozenCurveVerdict> worker;
};
