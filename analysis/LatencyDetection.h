// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "estimation/CaptureLimits.h"

#include <vector>

namespace analysis
{
struct DelayEstimate
{
    bool found = false;       // false for silent or too short signals
    double delay = 0.0;       // samples by which Y lags X; negative when X lags Y
    double correlation = 0.0; // normalised correlation at the chosen delay (-1 .. 1)
    bool inverted = false;    // the device inverts polarity: the chosen peak is a negative one
    // Other lags whose correlation is as strong as the chosen one within 0.1 %: a periodic
    // signal matches itself after every period, so the delay is known only up to those.
    std::vector<double> alternatives;
};

// Finds the delay between X and Y within +-maxLag samples from the normalised
// cross-correlation of the newest `window` samples (means removed): the strongest whole-sample
// peak, refined to a fraction of a sample by a cosine through the peak and its neighbours.
// Among peaks that are equally strong (a periodic signal) the one nearest to zero delay wins.
// A negative peak is chosen only when it is clearly stronger than every positive one.
// The default window reaches a little past the longest capture.
constexpr int delayAnalysisWindow = kLongestCaptureSamples + 1024;
DelayEstimate estimateDelay(const std::vector<double>& x, const std::vector<double>& y, int maxLag = kMaxLatencySamples,
                            int window = delayAnalysisWindow);
} // namespace analysis
