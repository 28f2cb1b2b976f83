// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/MeasurementPipeline.h"

#include <memory>

// The curve the processor shows and exports, with what it was measured from: the prepared
// pairs, the filters found around the curve and the fit. Immutable once published, so that the
// window can judge it on a thread of its own while the processor publishes the next one.
struct PublishedMeasurement
{
    std::shared_ptr<const analysis::PreparedCapture> capture; // shared by re-smoothed versions
    analysis::CurveFit fit;
    double sampleRate = 0.0;
};
