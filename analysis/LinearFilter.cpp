// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/LinearFilter.h"

#include "analysis/Fft.h"
#include "analysis/Frequency.h"

#include <algorithm>
#include <cmath>

namespace analysis
{
namespace
{
// Impulse responses up to this many taps are convolved directly; longer ones through the FFT.
constexpr std::size_t directTaps = 64;
constexpr int delayHalfTaps = 64;

std::vector<double> runSections(const std::vector<BiquadSection>& sections, std::vector<double> v)
{
    for (const auto& s : sections)
    {
        double z1 = 0.0, z2 = 0.0; // transposed direct form II
        for (double& sample : v)
        {
            const double in = sample;
            const double out = s.b0 * in + z1;
            z1 = s.b1 * in - s.a1 * out + z2;
            z2 = s.b2 * in - s.a2 * out;
            sample = out;
        }
    }
    return v;
}

std::vector<double> convolveDirect(const std::vector<double>& v, const std::vector<double>& taps, int start)
{
    const auto n = static_cast<long long>(v.size());
    std::vector<double> out(v.size(), 0.0);
    for (long long i = 0; i < n; ++i)
    {
        double sum = 0.0;
        for (std::size_t t = 0; t < taps.size(); ++t)
        {
            const long long j = i - start - static_cast<long long>(t);
            if (j >= 0 && j < n)
                sum += taps[t] * v[static_cast<std::size_t>(j)];
        }
        out[static_cast<std::size_t>(i)] = sum;
    }
    return out;
}

// Overlap-add in blocks as long as the response, so memory stays a few times the signal's.
std::vector<double> convolveFft(const std::vector<double>& v, const std::vector<double>& taps, int start)
{
    const std::size_t m = taps.size();
    const std::size_t block = m;
    const std::size_t n = fftSizeFor(block + m - 1);
    std::vector<double> hr(n, 0.0), hi(n, 0.0);
    std::copy(taps.begin(), taps.end(), hr.begin());
    fft(hr, hi, false);

    // full[k] is the convolution at k, which lands at output index k + start.
    std::vector<double> out(v.size(), 0.0);
    std::vector<double> re(n), im(n);
    for (std::size_t at = 0; at < v.size(); at += block)
    {
        const std::size_t len = std::min(block, v.size() - at);
        std::fill(re.begin(), re.end(), 0.0);
        std::fill(im.begin(), im.end(), 0.0);
        std::copy(v.begin() + static_cast<std::ptrdiff_t>(at), v.begin() + static_cast<std::ptrdiff_t>(at + len),
                  re.begin());
        fft(re, im, false);
        for (std::size_t k = 0; k < n; ++k)
        {
            const double r = re[k] * hr[k] - im[k] * hi[k];
            im[k] = re[k] * hi[k] + im[k] * hr[k];
            re[k] = r;
        }
        fft(re, im, true);
        for (std::size_t k = 0; k < len + m - 1; ++k)
        {
            const long long target = static_cast<long long>(at + k) + start;
            if (target >= 0 && target < static_cast<long long>(out.size()))
                out[static_cast<std::size_t>(target)] += re[k] / static_cast<double>(n);
        }
    }
    return out;
}
} // namespace

std::complex<double> BiquadSection::response(double omega) const
{
    const auto z1 = std::polar(1.0, -omega);
    const auto z2 = z1 * z1;
    const auto denominator = 1.0 + a1 * z1 + a2 * z2;
    if (std::norm(denominator) == 0.0)
        return 0.0;
    return (b0 + b1 * z1 + b2 * z2) / denominator;
}

bool LinearFilter::isIdentity() const
{
    return gain == 1.0 && sections.empty() && fir.empty();
}

std::complex<double> LinearFilter::response(double omega) const
{
    std::complex<double> h = gain;
    for (const auto& s : sections)
        h *= s.response(omega);
    if (!fir.empty())
    {
        // The taps' phases by rotation, renewed every 64 taps so the rounding cannot grow.
        const double stepRe = std::cos(omega);
        const double stepIm = -std::sin(omega);
        double sumRe = 0.0;
        double sumIm = 0.0;
        double zRe = 0.0;
        double zIm = 0.0;
        for (std::size_t t = 0; t < fir.size(); ++t)
        {
            if (t % 64 == 0)
            {
                const double angle = -omega * (static_cast<double>(t) + firStart);
                zRe = std::cos(angle);
                zIm = std::sin(angle);
            }
            sumRe += fir[t] * zRe;
            sumIm += fir[t] * zIm;
            const double nextRe = zRe * stepRe - zIm * stepIm;
            zIm = zRe * stepIm + zIm * stepRe;
            zRe = nextRe;
        }
        h *= std::complex<double>(sumRe, sumIm);
    }
    return h;
}

std::vector<double> LinearFilter::process(const std::vector<double>& signal) const
{
    std::vector<double> v(signal.size());
    std::vector<std::size_t> bad;
    for (std::size_t i = 0; i < signal.size(); ++i)
    {
        const bool finite = std::isfinite(signal[i]);
        v[i] = finite ? gain * signal[i] : 0.0;
        if (!finite)
            bad.push_back(i);
    }
    v = runSections(sections, std::move(v));
    if (!fir.empty())
        v = fir.size() <= directTaps ? convolveDirect(v, fir, firStart) : convolveFft(v, fir, firStart);
    for (std::size_t i : bad)
        v[i] = signal[i];
    return v;
}

BiquadSection bilinearHighPass(double b, double c)
{
    // A first-order one as a first-order section: s / (s + b), with no pole and zero cancelling
    // at DC (where rounding would leave the pole to integrate).
    if (c == 0.0)
        return { 2.0 / (2.0 + b), -2.0 / (2.0 + b), 0.0, (b - 2.0) / (2.0 + b), 0.0 };
    // s = 2 (1 - z^-1) / (1 + z^-1): s² / (s² + b s + c) over the common factor (1 + z^-1)².
    const double a0 = 4.0 + 2.0 * b + c;
    BiquadSection s;
    s.b0 = 4.0 / a0;
    s.b1 = -8.0 / a0;
    s.b2 = 4.0 / a0;
    s.a1 = (2.0 * c - 8.0) / a0;
    s.a2 = (4.0 - 2.0 * b + c) / a0;
    return s;
}

LinearFilter highPassWithPhase(double omega, double phase)
{
    LinearFilter filter;
    if (!(phase > 0.0) || !(phase < 0.5 * pi) || !(omega > 0.0 && omega < pi))
        return filter;
    // Its analog corner is where the bilinear transform puts omega, times tan(phase).
    const double corner = 2.0 * std::tan(0.5 * omega) * std::tan(phase);
    filter.sections.push_back(bilinearHighPass(corner, 0.0));
    filter.gain = 1.0 / std::abs(filter.sections.front().response(omega));
    return filter;
}

LinearFilter fractionalDelay(double samples)
{
    LinearFilter filter;
    if (!std::isfinite(samples) || samples == 0.0 || std::abs(samples) >= delayHalfTaps)
        return filter;
    const int whole = static_cast<int>(std::floor(samples));
    const double fraction = samples - whole;
    if (fraction == 0.0)
    {
        filter.fir = { 1.0 };
        filter.firStart = whole;
        return filter;
    }
    // Taps at whole - half + 1 .. whole + half around the delay, Blackman-windowed.
    const int first = whole - delayHalfTaps + 1;
    const int count = 2 * delayHalfTaps;
    filter.fir.resize(static_cast<std::size_t>(count));
    filter.firStart = first;
    for (int t = 0; t < count; ++t)
    {
        const double u = static_cast<double>(first + t) - samples; // distance from the delay
        const double sinc = std::sin(pi * u) / (pi * u);
        const double w = (u + delayHalfTaps) / (2.0 * delayHalfTaps);
        const double window = 0.42 - 0.5 * std::cos(2.0 * pi * w) + 0.08 * std::cos(4.0 * pi * w);
        filter.fir[static_cast<std::size_t>(t)] = sinc * window;
    }
    return filter;
}
} // namespace analysis
