// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "measurement/MeasureRecording.h"
#include "measurement/ProbeMeasurement.h"
#include "analysis/DeviceClone.h"
#include "analysis/DeviceVerdict.h"

#include <juce_core/juce_core.h>

namespace varenne_cli
{
// The delay the measurement used, in samples by which Y lags X: the marker's when it gave it,
// otherwise what the latencies compensate.
double usedDelay(const MeasureResult& result, const PreparedMeasurement& prepared);

// The JSON object `measure --report` writes. Every number is finite; unknown values are null.
// It describes the clone completely (but for the curve, which is the .tfunc's), so that
// `apply --report` plays it.
juce::String measureReportJson(const MeasureResult& result, const PreparedMeasurement& prepared,
                               const analysis::DeviceVerdict& verdict, const analysis::DeviceClone& clone);
} // namespace varenne_cli
