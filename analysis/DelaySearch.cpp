// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/DelaySearch.h"
#include "analysis/Frequency.h"

#include "analysis/Fft.h"
#include "analysis/LatencyDetection.h"
#include "analysis/ToneAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace analysis
{
namespace
{
// As estimateDelay: peaks within this fraction of the strongest are as strong, and a negative
// peak must beat the positive ones by this factor to count as an inversion.
constexpr double tieTolerance = 1e-3;
constexpr double inversionMargin = 1.05;
// The fraction is refined within this many samples of the whole-sample peak.
constexpr int refinementReach = 4;


std::size_t powerOfTwoAtLeast(std::size_t n)
{
    std::size_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

double meanOf(const std::vector<double>& v)
{
    double sum = 0.0;
    for (double s : v)
        sum += s;
    return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
}
} // namespace

FoundDelay searchDelay(const std::vector<double>& xIn, const std::vector<double>& y, std::size_t yOffset,
                       std::size_t maxLag)
{
    FoundDelay result;
    const std::size_t length = xIn.size();
    // Far beyond any take's length: keeps the sizes below from overflowing.
    if (length < 4 * static_cast<std::size_t>(refinementReach) || maxLag > (std::size_t { 1 } << 26) ||
        length > (std::size_t { 1 } << 26))
        return result;
    const auto finite = [](const std::vector<double>& v)
    { return std::all_of(v.begin(), v.end(), [](double s) { return std::isfinite(s); }); };
    if (!finite(xIn) || !finite(y))
        return result;

    // Y over [x[0] - maxLag, x[end] + maxLag], zero where it holds nothing; both without means.
    const std::size_t span = length + 2 * maxLag;
    std::vector<double> region(span, 0.0);
    for (std::size_t j = 0; j < span; ++j)
    {
        const auto at =
            static_cast<std::ptrdiff_t>(yOffset) - static_cast<std::ptrdiff_t>(maxLag) + static_cast<std::ptrdiff_t>(j);
        if (at >= 0 && at < static_cast<std::ptrdiff_t>(y.size()))
            region[j] = y[static_cast<std::size_t>(at)];
    }
    auto x = xIn;
    const double meanX = meanOf(x);
    for (double& s : x)
        s -= meanX;
    const double meanY = meanOf(region);
    for (double& s : region)
        s -= meanY;

    // r[j] = sum_n x[n] region[n + j]: conj(X) times Y, transformed back. n + j stays below
    // span for every lag, so a transform of span points wraps nothing that is read. Both real
    // signals go through one complex transform, x + i region, and are told apart by symmetry.
    const std::size_t n = powerOfTwoAtLeast(span);
    std::vector<double> xr(n, 0.0), xi(n, 0.0);
    std::copy(x.begin(), x.end(), xr.begin());
    std::copy(region.begin(), region.end(), xi.begin());
    fft(xr, xi, false);
    std::vector<double> cr(n), ci(n);
    for (std::size_t k = 0; k < n; ++k)
    {
        const std::size_t m = (n - k) & (n - 1);
        // X[k] = (Z[k] + conj Z[m]) / 2, Y[k] = (Z[k] - conj Z[m]) / 2i.
        const double ar = 0.5 * (xr[k] + xr[m]);
        const double ai = 0.5 * (xi[k] - xi[m]);
        const double br = 0.5 * (xi[k] + xi[m]);
        const double bi = -0.5 * (xr[k] - xr[m]);
        cr[k] = ar * br + ai * bi;
        ci[k] = ar * bi - ai * br;
    }
    xr = std::move(cr);
    xi = std::move(ci);
    fft(xr, xi, true);

    double energyX = 0.0;
    for (double s : x)
        energyX += s * s;
    std::vector<double> cumulative(span + 1, 0.0);
    for (std::size_t j = 0; j < span; ++j)
        cumulative[j + 1] = cumulative[j] + region[j] * region[j];
    const std::size_t lags = 2 * maxLag + 1;
    std::vector<double> rho(lags, 0.0);
    for (std::size_t j = 0; j < lags; ++j)
    {
        const double energyY = cumulative[j + length] - cumulative[j];
        const double norm = std::sqrt(energyX * energyY);
        rho[j] = norm > 0.0 ? xr[j] / static_cast<double>(n) / norm : 0.0;
    }

    double strongestPositive = 0.0;
    double strongestNegative = 0.0;
    for (double r : rho)
    {
        strongestPositive = std::max(strongestPositive, r);
        strongestNegative = std::max(strongestNegative, -r);
    }
    result.inverted = strongestNegative > inversionMargin * strongestPositive;

    // A steady tone matches itself after every period, more or less well as the device's
    // level changes: only the delay nearest zero is sought, within half a period.
    const auto tone = findSteadyTone(x);
    std::size_t firstLag = 0;
    std::size_t lastLag = lags - 1;
    if (tone.found)
    {
        const double period = 2.0 * pi / tone.omega;
        const auto reach = std::min(maxLag, static_cast<std::size_t>(std::ceil(period / 2.0)) + 1);
        firstLag = maxLag - reach;
        lastLag = maxLag + reach;
        result.periodic = true;
        result.period = period;
        strongestPositive = 0.0;
        strongestNegative = 0.0;
        for (std::size_t j = firstLag; j <= lastLag; ++j)
        {
            strongestPositive = std::max(strongestPositive, rho[j]);
            strongestNegative = std::max(strongestNegative, -rho[j]);
        }
        result.inverted = strongestNegative > inversionMargin * strongestPositive;
    }
    const double sign = result.inverted ? -1.0 : 1.0;
    const double best = result.inverted ? strongestNegative : strongestPositive;
    if (!(best > 0.0))
        return FoundDelay {};

    std::vector<std::ptrdiff_t> peaks;
    for (std::size_t j = firstLag; j <= lastLag; ++j)
    {
        const double v = sign * rho[j];
        const bool aboveLeft = j == firstLag || v >= sign * rho[j - 1];
        const bool aboveRight = j == lastLag || v >= sign * rho[j + 1];
        if (aboveLeft && aboveRight && v >= best * (1.0 - tieTolerance))
            peaks.push_back(static_cast<std::ptrdiff_t>(j) - static_cast<std::ptrdiff_t>(maxLag));
    }
    const auto chosen = *std::min_element(peaks.begin(), peaks.end(),
                                          [](std::ptrdiff_t a, std::ptrdiff_t b) { return std::abs(a) < std::abs(b); });
    if (peaks.size() > 1 && !result.periodic)
    {
        result.periodic = true;
        std::ptrdiff_t spacing = 0;
        for (std::size_t i = 1; i < peaks.size(); ++i)
            if (spacing == 0 || peaks[i] - peaks[i - 1] < spacing)
                spacing = peaks[i] - peaks[i - 1];
        result.period = static_cast<double>(spacing);
    }

    // The fraction: the short-range estimate on Y moved by the whole samples.
    std::vector<double> moved(length, 0.0);
    for (std::size_t i = 0; i < length; ++i)
    {
        const auto at = static_cast<std::ptrdiff_t>(i + maxLag) + chosen;
        if (at >= 0 && at < static_cast<std::ptrdiff_t>(span))
            moved[i] = region[static_cast<std::size_t>(at)];
    }
    const auto fine = estimateDelay(x, moved, refinementReach, static_cast<int>(length));
    double fraction = 0.0;
    if (fine.found && std::abs(fine.delay) < 1.0)
        fraction = fine.delay;
    result.found = true;
    result.delay = static_cast<double>(chosen) + fraction;
    result.correlation = sign * rho[static_cast<std::size_t>(chosen + static_cast<std::ptrdiff_t>(maxLag))];
    return result;
}
} // namespace analysis
