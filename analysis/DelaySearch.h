// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <vector>

namespace analysis
{
// The delay of Y against X found over a whole stretch of a take, up to seconds either way.
struct FoundDelay
{
    bool found = false;
    double delay = 0.0;    // samples Y lags X; negative when Y leads
    bool inverted = false; // Y is X's polarity turned
    // The signal repeats itself: every `period` samples fits as well, and the delay nearest
    // zero was taken.
    bool periodic = false;
    double period = 0.0;
    double correlation = 0.0; // normalised, at the delay
};

// Searches the delay of `y` against `x` within +-maxLag samples: x[n] is compared with
// y[n + lag] for n over `x` (Y must hold maxLag samples beyond X at either end, zero
// where it does not: `yOffset` is the index in `y` where x[0] stands). The whole-sample delay
// comes from the normalised cross-correlation (through the FFT, so seconds of lag cost little),
// refined to a fraction of a sample around it. Among peaks as strong as the strongest (a
// periodic signal) the one nearest zero is taken. Nothing is found for silent or non-finite
// signals.
FoundDelay searchDelay(const std::vector<double>& x, const std::vector<double>& y, std::size_t yOffset,
                       std::size_t maxLag);
} // namespace analysis
