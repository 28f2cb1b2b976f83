// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/Probe.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace analysis_test
{
// v delayed by d samples (any real d; negative: advanced) by a Blackman-windowed sinc, exact
// for the probe's content (below a quarter of the sample rate). Zero outside v. `length`
// samples.
std::vector<double> delayed(const std::vector<double>& v, double d, size_t length);

// What a device returns when the probe is played through it: y = curve(probe delayed by
// `delay`), `length` samples.
std::vector<double> probeReturn(const analysis::Probe& probe, double delay, const std::function<double(double)>& curve,
                                size_t length);

// n samples of a sine with `period` samples per cycle.
std::vector<double> sine(size_t n, double period, double amplitude = 1.0);
} // namespace analysis_test
