// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/LinearFilter.h"
#include "analysis/MeasurementPipeline.h"

#include <vector>

namespace analysis
{
// The device as measured, ready to play: X's level, the filter before the curve, the curve, the
// filter after it and Y's level, so that a signal in X's units comes out as the device returns it.
struct DeviceClone
{
    double sampleRate = 0.0;
    double inputPeak = 0.0;   // X's peak over the measured window: the curve's input of 1
    double outputScale = 0.0; // the curve's output of 1 in Y's units
    LinearFilter before;
    LinearFilter after;
    std::vector<double> curve;

    // input / inputPeak through the filter before, the curve and the filter after, times
    // outputScale. Non-finite samples come out non-finite where they are and spread nowhere.
    std::vector<double> play(const std::vector<double>& input) const;
};

// The filters as the measurement took them out: identity where nothing was compensated.
LinearFilter playedFilterBefore(const PreparedCapture& capture);
LinearFilter playedFilterAfter(const PreparedCapture& capture);

// The clone of a measured capture with its fitted curve (the curve as exported).
DeviceClone cloneOf(const PreparedCapture& capture, const CurveFit& fit, double sampleRate);

// The error-to-signal ratio of a clone's output against the device's, sum (device - clone)²
// over sum device², over the pairs where both are finite. NaN when the device is silent there.
double errorToSignalRatio(const std::vector<double>& device, const std::vector<double>& clone);
} // namespace analysis
