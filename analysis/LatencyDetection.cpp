// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/LatencyDetection.h"
#include "analysis/Frequency.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace analysis
{
namespace
{
// Peaks within this fraction of the strongest count as equally strong.
constexpr double tieTolerance = 1e-3;
// A negative peak must beat the positive one by this factor to be taken as an inversion.
constexpr double inversionMargin = 1.05;

// Normalised correlation r[k] for lags lag = k - reach: the sum of w[n] x[n - lag] y[n] over a
// fixed range of n, divided by the root of both weighted energies. The Hann weight w fades the
// range in and out, so that a tone that does not fit a whole number of periods into the range
// does not bend the correlation and move its peak.
std::vector<double> correlate(const std::vector<double>& x, const std::vector<double>& y, int reach)
{
    const size_t n = x.size();
    const size_t first = static_cast<size_t>(reach);
    const size_t count = n - 2 * static_cast<size_t>(reach);
    std::vector<double> weight(count);
    std::vector<double> weightedY(count);
    double energyY = 0.0;
    for (size_t j = 0; j < count; ++j)
    {
        weight[j] = 0.5 - 0.5 * std::cos(2.0 * pi * (static_cast<double>(j) + 0.5) / static_cast<double>(count));
        weightedY[j] = weight[j] * y[first + j];
        energyY += weightedY[j] * y[first + j];
    }

    std::vector<double> r(static_cast<size_t>(2 * reach + 1), 0.0);
    for (int lag = -reach; lag <= reach; ++lag)
    {
        // x[first + j - lag]: first >= reach >= lag keeps the start inside x.
        const double* xs = x.data() + (static_cast<std::ptrdiff_t>(first) - lag);
        double sum = 0.0;
        double energyX = 0.0;
        for (size_t j = 0; j < count; ++j)
        {
            sum += xs[j] * weightedY[j];
            energyX += weight[j] * xs[j] * xs[j];
        }
        const double norm = std::sqrt(energyX * energyY);
        r[static_cast<size_t>(lag + reach)] = norm > 0.0 ? sum / norm : 0.0;
    }
    return r;
}
} // namespace

DelayEstimate estimateDelay(const std::vector<double>& xIn, const std::vector<double>& yIn, int maxLag, int window)
{
    DelayEstimate estimate;
    const size_t available = std::min(xIn.size(), yIn.size());
    // Four times the lags searched must fit in int and in the signals.
    if (maxLag < 1 || maxLag > std::numeric_limits<int>::max() / 4 - 1)
        return estimate;
    const int reach = maxLag + 1;
    if (available < static_cast<size_t>(4 * reach))
        return estimate;

    // The newest samples, with their means removed so that an offset does not correlate.
    const size_t length = std::min(available, static_cast<size_t>(std::max(window, 4 * reach)));
    std::vector<double> x(xIn.end() - static_cast<std::ptrdiff_t>(length), xIn.end());
    std::vector<double> y(yIn.begin() + static_cast<std::ptrdiff_t>(available - length),
                          yIn.begin() + static_cast<std::ptrdiff_t>(available));
    for (auto* v : { &x, &y })
    {
        double mean = 0.0;
        for (double s : *v)
            mean += s;
        mean /= static_cast<double>(v->size());
        for (double& s : *v)
            s -= mean;
    }

    const auto r = correlate(x, y, reach);
    const auto at = [&r, reach](int lag) { return r[static_cast<size_t>(lag + reach)]; };

    double strongestPositive = 0.0;
    double strongestNegative = 0.0;
    for (int lag = -maxLag; lag <= maxLag; ++lag)
    {
        strongestPositive = std::max(strongestPositive, at(lag));
        strongestNegative = std::max(strongestNegative, -at(lag));
    }
    const bool inverted = strongestNegative > inversionMargin * strongestPositive;
    const double sign = inverted ? -1.0 : 1.0;
    const double best = inverted ? strongestNegative : strongestPositive;
    if (!(best > 0.0))
        return estimate;

    // Local maxima as strong as the best: the one nearest zero is taken, the rest reported.
    std::vector<int> peaks;
    for (int lag = -maxLag; lag <= maxLag; ++lag)
    {
        const double v = sign * at(lag);
        const bool localMax = v >= sign * at(lag - 1) && v >= sign * at(lag + 1);
        if (localMax && v >= best * (1.0 - tieTolerance))
            peaks.push_back(lag);
    }
    const int chosen =
        *std::min_element(peaks.begin(), peaks.end(), [](int a, int b) { return std::abs(a) < std::abs(b); });

    // A sinusoid's correlation is a cosine in the lag, so a cosine through the peak and its two
    // neighbours locates a tonal signal's delay exactly; for broadband signals the fit is biased
    // towards the nearest whole sample (by up to 0.01 sample for content below half the Nyquist
    // frequency, about 0.08 for full-band noise).
    const double below = sign * at(chosen - 1);
    const double peak = sign * at(chosen);
    const double above = sign * at(chosen + 1);
    double fraction = 0.0;
    const double cosine = (above + below) / (2.0 * peak);
    if (cosine < 1.0 && cosine > -1.0)
    {
        const double omega = std::acos(cosine);
        fraction = std::atan((above - below) / (2.0 * peak * std::sin(omega))) / omega;
    }
    else if (below - 2.0 * peak + above < 0.0)
    {
        fraction = 0.5 * (below - above) / (below - 2.0 * peak + above);
    }
    fraction = std::clamp(fraction, -0.5, 0.5);
    const double refined = chosen + fraction;

    estimate.found = true;
    estimate.delay = refined;
    estimate.correlation = sign * peak;
    estimate.inverted = inverted;
    for (int lag : peaks)
        if (lag != chosen)
            estimate.alternatives.push_back(refined + (lag - chosen));
    return estimate;
}
} // namespace analysis
