// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProbeReturns.h"

#include <algorithm>
#include <cmath>

namespace analysis_test
{
std::vector<double> delayed(const std::vector<double>& v, double d, size_t length)
{
    constexpr int half = 64;
    std::vector<double> out(length, 0.0);
    for (size_t n = 0; n < length; ++n)
    {
        const double t = static_cast<double>(n) - d;
        const auto centre = static_cast<std::ptrdiff_t>(std::floor(t));
        double sum = 0.0;
        for (std::ptrdiff_t k = std::max<std::ptrdiff_t>(0, centre - half + 1);
             k <= centre + half && k < static_cast<std::ptrdiff_t>(v.size()); ++k)
        {
            const double u = t - static_cast<double>(k);
            const double sinc = std::abs(u) < 1e-12 ? 1.0 : std::sin(M_PI * u) / (M_PI * u);
            const double w = 0.42 + 0.5 * std::cos(M_PI * u / half) + 0.08 * std::cos(2.0 * M_PI * u / half);
            sum += v[static_cast<size_t>(k)] * sinc * w;
        }
        out[n] = sum;
    }
    return out;
}

std::vector<double> probeReturn(const analysis::Probe& probe, double delay, const std::function<double(double)>& curve,
                                size_t length)
{
    auto y = delayed(probe.generate(), delay, length);
    for (double& v : y)
        v = curve(v);
    return y;
}

std::vector<double> sine(size_t n, double period, double amplitude)
{
    std::vector<double> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = amplitude * std::sin(2.0 * M_PI * static_cast<double>(i) / period);
    return v;
}
} // namespace analysis_test
