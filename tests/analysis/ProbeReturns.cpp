// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProbeReturns.h"

#include <cmath>

namespace analysis_test
{
std::vector<double> delayed(const std::vector<double>& v, double d, size_t length)
{
    // Taps run from j = -63 to 64, which keeps the distance u within 64 samples, where the window
    // reaches zero.
    constexpr int half = 64;
    // Output n reads v around n - d: the same fraction for every n, so one set of taps.
    const double whole = std::floor(-d);
    // The fraction lies in [0, 1): a delay of 100.25 gives whole = -101 and fraction = 0.75, so
    // output n reads at n - 101 + 0.75.
    const double fraction = -d - whole;
    std::vector<double> taps(2 * half);
    for (int j = -half + 1; j <= half; ++j)
    {
        const double u = fraction - static_cast<double>(j);
        // A whole-sample delay makes u zero at j = 0, where the quotient would be 0/0; its limit
        // is 1.
        const double sinc = std::abs(u) < 1e-12 ? 1.0 : std::sin(M_PI * u) / (M_PI * u);
        const double w = 0.42 + 0.5 * std::cos(M_PI * u / half) + 0.08 * std::cos(2.0 * M_PI * u / half);
        taps[static_cast<size_t>(j + half - 1)] = sinc * w;
    }
    std::vector<double> out(length, 0.0);
    const auto size = static_cast<std::ptrdiff_t>(v.size());
    for (size_t n = 0; n < length; ++n)
    {
        // Signed, because the first outputs of a late signal read before v: -101 for n = 0 above.
        const auto centre = static_cast<std::ptrdiff_t>(n) + static_cast<std::ptrdiff_t>(whole);
        double sum = 0.0;
        for (int j = -half + 1; j <= half; ++j)
        {
            const auto k = centre + j;
            if (k >= 0 && k < size)
                sum += v[static_cast<size_t>(k)] * taps[static_cast<size_t>(j + half - 1)];
        }
        out[n] = sum;
    }
    return out;
}

std::vector<double> probeReturn(const analysis::Probe& probe, double delay, const std::function<double(double)>& curve,
                                size_t length)
{
    // The delay comes first, so the interpolation works on the probe itself and not on the
    // harmonics the curve adds.
    auto y = delayed(probe.generate(), delay, length);
    for (double& v : y)
        v = curve(v);
    return y;
}

std::vector<double> sine(size_t n, double period, double amplitude)
{
    std::vector<double> v(n);
    // The period may be fractional, as in 72.7, but must not be zero.
    for (size_t i = 0; i < n; ++i)
        v[i] = amplitude * std::sin(2.0 * M_PI * static_cast<double>(i) / period);
    return v;
}
} // namespace analysis_test
