// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/ToneAnalysis.h"
#include "analysis/Frequency.h"

#include <algorithm>
#include <cmath>

namespace analysis
{
namespace
{
// Measures a sine and its harmonics by correlating windowed samples with rotating phasors, and can
// add such harmonics back to a signal. findSteadyTone takes a rough frequency from zero crossings,
// refines it by the phase advance between the signal's halves, then judges the tone by what is
// left once it is subtracted. Its final amplitudes come from measureHarmonics, which also serves
// measureAudibleHarmonics once that has settled how many harmonics to measure. Frequencies are in
// radians per sample, and harmonic phases refer to index 0 of the vector.
constexpr double minimumPeriods = 8.0;

// Four-term Blackman-Harris: sidelobes below -92 dB, main lobe four bins wide on either side.
std::vector<double> blackmanHarris(std::size_t n)
{
    std::vector<double> w(n, 1.0);
    // With one sample the scale below would divide by zero, so the weights stay 1.
    if (n < 2)
        return w;
    const double scale = 2.0 * pi / static_cast<double>(n - 1);
    for (std::size_t i = 0; i < n; ++i)
    {
        const double t = scale * static_cast<double>(i);
        w[i] = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2.0 * t) - 0.01168 * std::cos(3.0 * t);
    }
    return w;
}

// The windowed amplitude of omega over v[from, from + length), phase referred to v[from].
std::complex<double> toneAt(const std::vector<double>& v, std::size_t from, std::size_t length, double omega,
                            const std::vector<double>& window)
{
    std::complex<double> sum;
    double weight = 0.0;
    for (std::size_t i = 0; i < length; ++i)
    {
        sum += window[i] * v[from + i] * std::polar(1.0, -omega * static_cast<double>(i));
        weight += window[i];
    }
    // A real cosine holds half its amplitude at +omega and half at -omega, hence the 2; dividing
    // by the summed weights takes the window's own gain out.
    return weight > 0.0 ? 2.0 * sum / weight : std::complex<double>();
}

double wrapPhase(double p)
{
    // Lands in [-pi, pi): 3.5 pi gives floor(2.25) = 2 turns to remove, leaving -0.5 pi.
    return p - 2.0 * pi * std::floor((p + pi) / (2.0 * pi));
}

// Zero crossings with a little hysteresis, so that noise around zero does not count twice.
double frequencyFromCrossings(const std::vector<double>& v, double mean, double rms)
{
    const double threshold = 0.1 * rms;
    int state = 0;
    std::size_t crossings = 0;
    std::size_t first = 0;
    std::size_t last = 0;
    for (std::size_t i = 0; i < v.size(); ++i)
    {
        const double d = v[i] - mean;
        // Inside the threshold band the previous state holds. State 0 lasts until the signal first
        // leaves the band, and that first exit is not counted as a crossing.
        const int now = d > threshold ? 1 : (d < -threshold ? -1 : state);
        if (state != 0 && now != state)
        {
            if (crossings == 0)
                first = i;
            last = i;
            ++crossings;
        }
        state = now;
    }
    // One crossing spans no interval. Five crossings from sample 10 to 210 give pi * 4 / 200, a
    // period of 100 samples.
    if (crossings < 2 || last <= first)
        return 0.0;
    // Half a period between successive crossings.
    return pi * static_cast<double>(crossings - 1) / static_cast<double>(last - first);
}
} // namespace

std::size_t harmonicsBelowNyquist(double omega)
{
    // Written as a negation so that NaN also ends here, leaving the DC term alone.
    if (!(omega > 0.0) || !std::isfinite(omega))
        return 1;
    // The small margin keeps out a harmonic lying exactly on pi: omega = pi / 4 gives 3 + 1 = 4,
    // that is DC and harmonics 1 to 3.
    return static_cast<std::size_t>(std::floor((pi - 1e-9) / omega)) + 1;
}

SteadyTone findSteadyTone(const std::vector<double>& x)
{
    SteadyTone tone;
    const std::size_t n = x.size();
    // Every early return leaves found false and residual at 1.
    if (n < 64)
        return tone;
    double mean = 0.0;
    for (double v : x)
    {
        if (!std::isfinite(v))
            return tone;
        mean += v;
    }
    mean /= static_cast<double>(n);
    double energy = 0.0;
    for (double v : x)
        energy += (v - mean) * (v - mean);
    const double rms = std::sqrt(energy / static_cast<double>(n));
    if (!(rms > 0.0))
        return tone;

    double omega = frequencyFromCrossings(x, mean, rms);
    // omega * n is the phase covered by the whole signal, so 1000 samples need omega of at least
    // about 0.0503.
    if (!(omega > 0.0) || omega * static_cast<double>(n) < 2.0 * pi * minimumPeriods || omega >= pi)
        return tone;

    // The phase advance between the two halves pins the frequency to a small part of a cycle
    // over the whole signal; twice, as the first step starts from the crossings' estimate.
    const std::size_t half = n / 2;
    const auto halfWindow = blackmanHarris(half);
    for (int step = 0; step < 3; ++step)
    {
        const auto first = toneAt(x, 0, half, omega, halfWindow);
        // Both phases refer to their own half's first sample, so they differ by the true omega
        // times half, modulo a full turn.
        const auto second = toneAt(x, half, half, omega, halfWindow);
        if (std::abs(first) == 0.0 || std::abs(second) == 0.0)
            return tone;
        const double advance = std::arg(second / first);
        // Only the wrapped difference is known, so the estimate must already be within pi / half
        // of the true frequency. With half = 1000, an estimate of 0.1 and a true 0.1005, the
        // advance is 0.5 more than expected, which adds 0.0005.
        omega += wrapPhase(advance - wrapPhase(omega * static_cast<double>(half))) / static_cast<double>(half);
    }
    if (!(omega > 0.0) || omega >= pi)
        return tone;

    // Just DC and the fundamental are taken, so higher harmonics count towards the residual.
    const auto h = measureHarmonics(x, omega, 2);
    tone.omega = omega;
    tone.dc = h[0].real();
    tone.amplitude = std::abs(h[1]);
    tone.phase = std::arg(h[1]);
    double left = 0.0;
    double total = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double d = x[i] - tone.dc;
        const double r = d - tone.amplitude * std::cos(omega * static_cast<double>(i) + tone.phase);
        left += r * r;
        total += d * d;
    }
    tone.residual = total > 0.0 ? std::sqrt(left / total) : 1.0;
    tone.found = tone.residual <= steadyToneResidualLimit;
    return tone;
}

std::vector<std::complex<double>> measureHarmonics(const std::vector<double>& v, double omega, std::size_t count)
{
    std::vector<std::complex<double>> h(count);
    if (count == 0 || v.empty())
        return h;
    const auto window = blackmanHarris(v.size());
    // Real and imaginary parts apart: the inner loop runs count times a sample, and the
    // library's complex product checks for infinities on every call.
    std::vector<double> re(count, 0.0);
    std::vector<double> im(count, 0.0);
    double weight = 0.0;
    for (std::size_t i = 0; i < v.size(); ++i)
    {
        const double wv = window[i] * v[i];
        weight += window[i];
        re[0] += wv;
        const double angle = -omega * static_cast<double>(i);
        const double stepRe = std::cos(angle);
        const double stepIm = std::sin(angle);
        double zRe = 1.0;
        double zIm = 0.0;
        for (std::size_t k = 1; k < count; ++k)
        {
            // Turning z by one step per harmonic spares a sine and cosine for each k. nextRe is
            // held back because zIm still needs the old zRe.
            const double nextRe = zRe * stepRe - zIm * stepIm;
            zIm = zRe * stepIm + zIm * stepRe;
            zRe = nextRe;
            re[k] += wv * zRe;
            im[k] += wv * zIm;
        }
    }
    if (!(weight > 0.0))
        return h;
    // DC has no mirror at a negative frequency, so it goes without the factor 2.
    h[0] = re[0] / weight;
    for (std::size_t k = 1; k < count; ++k)
        h[k] = std::complex<double>(re[k], im[k]) * (2.0 / weight);
    return h;
}

std::vector<std::complex<double>> measureAudibleHarmonics(const std::vector<double>& v, double omega)
{
    constexpr std::size_t first = 48;
    constexpr std::size_t tail = 32;
    const std::size_t all = harmonicsBelowNyquist(omega);
    if (all <= first)
        return measureHarmonics(v, omega, all);
    auto h = measureHarmonics(v, omega, first);
    double largest = 0.0;
    for (std::size_t k = tail; k < first; ++k)
        largest = std::max(largest, std::abs(h[k]));
    // The negation also picks the full measurement when the fundamental is zero or the comparison
    // meets NaN. A fundamental of 1.0 with a tail peak of 3e-7 keeps the first 48.
    if (!(largest < 1e-6 * std::abs(h[1])))
        h = measureHarmonics(v, omega, all);
    return h;
}

void addHarmonics(std::vector<double>& v, double omega, const std::vector<std::complex<double>>& h)
{
    if (h.empty())
        return;
    for (std::size_t i = 0; i < v.size(); ++i)
    {
        // The angle is computed afresh from i, so rounding builds up over the harmonics of one
        // sample but not along the signal.
        const double angle = omega * static_cast<double>(i);
        const double stepRe = std::cos(angle);
        const double stepIm = std::sin(angle);
        double zRe = 1.0;
        double zIm = 0.0;
        // The imaginary part of h[0] is ignored.
        double sum = h[0].real();
        for (std::size_t k = 1; k < h.size(); ++k)
        {
            const double nextRe = zRe * stepRe - zIm * stepIm;
            zIm = zRe * stepIm + zIm * stepRe;
            zRe = nextRe;
            sum += h[k].real() * zRe - h[k].imag() * zIm;
        }
        v[i] += sum;
    }
}
} // namespace analysis
