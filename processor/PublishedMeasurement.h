// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/MeasurementPipeline.h"

#include <memory>
#include <vector>

// The pairs a capture really held, oldest first, as they were captured (not aligned).
struct CapturedPairs
{
    std::vector<double> x;
    std::vector<double> y;
};

// The curve the processor shows and exports, with what it was measured from: the prepared
// pairs, the filters found around the curve and the fit. Immutable once published, so that the
// window can judge it on a thread of its own while the processor publishes the next one.
struct PublishedMeasurement
{
    std::shared_ptr<const analysis::PreparedCapture> capture; // shared by re-smoothed versions
    analysis::CurveFit fit;
    double sampleRate = 0.0;
    // What the capture held, its newest pairs measured: those before them validate the clone.
    // Null when not known.
    std::shared_ptr<const CapturedPairs> captured;
    // The history at the freeze held the probe's band section: with Compensate Filters on, the
    // filters are found over the whole band.
    bool bandSectionHeld = false;
};
