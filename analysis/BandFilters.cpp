// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/BandFilters.h"

#include "analysis/CurveTable.h"
#include "analysis/Fft.h"
#include "analysis/Frequency.h"
#include "analysis/LevenbergMarquardt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>

namespace analysis
{
namespace
{
using Complex = std::complex<double>;
constexpr int parameterCount = 6;
// log hp Hz, log low shelf Hz, dB, log high shelf Hz, dB, delay in samples
using Parameters = std::array<double, parameterCount>;

// The bins the misfit is taken over: the band section's.
constexpr double fittedLowestHz = 5.0;
constexpr double fittedTop = 0.47; // of the sample rate
// The filter after: how far its response may reach ahead (a fraction of a sample left of the
// delay, a linear-phase low-pass) and behind, in seconds; beyond, what it holds is no filter's.
constexpr double afterLeadSeconds = 0.001;
constexpr double afterTailSeconds = 0.02;
// The high-pass corners tried for the filter after's long tail, in Hz.
constexpr double highestAfterCornerHz = 120.0;
constexpr std::array<double, 14> afterCornersHz { 0.0, 0.5, 1.0, 2.0, 3.0, 5.0, 7.0, 10.0, 14.0, 20.0, 28.0, 40.0, 56.0, 80.0 };

// Of the band section's energy: a 3 dB shelf costs 4e-9, under what gear's filters leave
// unexplained; a 12 dB one 6e-8. Set between a hard knee behind a shelf at 96 kHz (which a
// stronger pull bends) and a hard clip that the band section hardly drives (which a weaker one
// lets wander).
constexpr double plainnessWeight = 2e-5;
constexpr double plainHighPassHz = 2.0;
constexpr int firstIterations = 40;
constexpr int followingIterations = 3;
constexpr std::array<double, 5> shelfGainsTried { -6.0, -3.0, 0.0, 3.0, 6.0 };

struct Limits
{
    Parameters lowest;
    Parameters highest;
};

Limits limitsAt(double sampleRate)
{
    const double topShelf = std::min(20000.0, 0.4 * sampleRate);
    return { { std::log(0.5), std::log(20.0), -15.0, std::log(1000.0), -15.0, -1.0 },
             { std::log(60.0), std::log(1000.0), 15.0, std::log(topShelf), 15.0, 1.0 } };
}

Parameters clamped(Parameters p, const Limits& limits)
{
    for (int i = 0; i < parameterCount; ++i)
        p[static_cast<size_t>(i)] =
            std::clamp(p[static_cast<size_t>(i)], limits.lowest[static_cast<size_t>(i)], limits.highest[static_cast<size_t>(i)]);
    return p;
}

// Second-order shelves (shelf slope 1), as gear's tone circuits shape the band.
BiquadSection shelf(double hz, double db, double sampleRate, bool low)
{
    const double a = std::pow(10.0, db / 40.0);
    const double w = 2.0 * pi * hz / sampleRate;
    const double cw = std::cos(w);
    const double alpha = std::sin(w) / 2.0 * std::sqrt(2.0);
    const double sa = 2.0 * std::sqrt(a) * alpha;
    const double sign = low ? 1.0 : -1.0;
    const double b0 = a * ((a + 1.0) - sign * (a - 1.0) * cw + sa);
    const double b1 = sign * 2.0 * a * ((a - 1.0) - sign * (a + 1.0) * cw);
    const double b2 = a * ((a + 1.0) - sign * (a - 1.0) * cw - sa);
    const double a0 = (a + 1.0) + sign * (a - 1.0) * cw + sa;
    const double a1 = -sign * 2.0 * ((a - 1.0) + sign * (a + 1.0) * cw);
    const double a2 = (a + 1.0) + sign * (a - 1.0) * cw - sa;
    return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
}

BeforeShape shapeOf(const Parameters& p)
{
    return { std::exp(p[0]), std::exp(p[1]), p[2], std::exp(p[3]), p[4], p[5] };
}

Parameters parametersOf(const BeforeShape& s)
{
    return { std::log(std::max(s.highPassHz, 1e-3)), std::log(s.lowShelfHz), s.lowShelfDb, std::log(s.highShelfHz),
             s.highShelfDb, s.delaySamples };
}

// The shape's sections (the high-pass and the shelves), at unit gain.
LinearFilter beforeSections(const BeforeShape& shape, double sampleRate)
{
    LinearFilter filter;
    filter.sections.push_back(bilinearHighPass(2.0 * std::tan(pi * shape.highPassHz / sampleRate), 0.0));
    filter.sections.push_back(shelf(shape.lowShelfHz, shape.lowShelfDb, sampleRate, true));
    filter.sections.push_back(shelf(shape.highShelfHz, shape.highShelfDb, sampleRate, false));
    return filter;
}

LinearFilter beforeFilter(const BeforeShape& shape, double sampleRate, double toneOmega)
{
    auto filter = beforeSections(shape, sampleRate);
    if (shape.delaySamples != 0.0)
    {
        const auto delay = fractionalDelay(shape.delaySamples);
        filter.fir = delay.fir;
        filter.firStart = delay.firStart;
    }
    const double atTone = std::abs(filter.response(toneOmega));
    filter.gain = atTone > 0.0 ? 1.0 / atTone : 1.0;
    return filter;
}

struct Spectra
{
    std::vector<std::vector<Complex>> x; // per level, bins 0 .. n/2
    std::vector<std::vector<Complex>> y;
};

std::vector<Complex> spectrumOf(const std::vector<double>& v)
{
    std::vector<double> re = v, im(v.size(), 0.0);
    fft(re, im, false);
    std::vector<Complex> s(v.size() / 2 + 1);
    for (size_t k = 0; k < s.size(); ++k)
        s[k] = { re[k], im[k] };
    return s;
}

// The curve's output over one period of the filtered X, per level.
struct CurveOutputs
{
    // The shape's filter with its delay exact (the played one's windowed sinc is exact only
    // below 0.45 of the rate).
    std::vector<std::vector<Complex>> operator()(const BeforeShape& shape) const
    {
        auto before = beforeSections(shape, rate);
        before.gain = 1.0 / std::abs(before.response(toneOmega));
        // Bin by bin from e^(-i omega), kept once: the sections' values without a sine each.
        std::vector<Complex> response(n / 2 + 1);
        const Complex delayStep = std::polar(1.0, -2.0 * pi * shape.delaySamples / static_cast<double>(n));
        Complex delay = 1.0;
        for (size_t k = 0; k < response.size(); ++k)
        {
            if (k % 64 == 0)
                delay = std::polar(1.0, -2.0 * pi * static_cast<double>(k) * shape.delaySamples / static_cast<double>(n));
            const Complex z = unitDelays[k];
            Complex h = before.gain;
            for (const auto& section : before.sections)
            {
                const Complex denominator = 1.0 + z * (section.a1 + z * section.a2);
                h *= std::norm(denominator) > 0.0 ? (section.b0 + z * (section.b1 + z * section.b2)) / denominator
                                                  : Complex(0.0);
            }
            response[k] = h * delay;
            delay *= delayStep;
        }
        // Two levels at a time: one real signal in the real part, the other in the imaginary.
        std::vector<std::vector<Complex>> u(spectra.x.size(), std::vector<Complex>(n / 2 + 1));
        std::vector<double> re(n), im(n);
        for (size_t first = 0; first < spectra.x.size(); first += 2)
        {
            const bool pair = first + 1 < spectra.x.size();
            std::fill(re.begin(), re.end(), 0.0);
            std::fill(im.begin(), im.end(), 0.0);
            for (size_t k = 0; k <= n / 2; ++k)
            {
                const Complex a = spectra.x[first][k] * response[k];
                const Complex b = pair ? spectra.x[first + 1][k] * response[k] : Complex(0.0);
                // The spectrum of a + i b at k and at n - k.
                const Complex iB(-b.imag(), b.real());
                const Complex atK = a + iB;
                re[k] = atK.real();
                im[k] = atK.imag();
                if (k > 0 && k < n / 2)
                {
                    const Complex atMirror = std::conj(a) + Complex(-std::conj(b).imag(), std::conj(b).real());
                    re[n - k] = atMirror.real();
                    im[n - k] = atMirror.imag();
                }
            }
            fft(re, im, true);
            const double scale = toInput / static_cast<double>(n);
            for (size_t i = 0; i < n; ++i)
            {
                re[i] = outputScale * evaluateCurve(curve, re[i] * scale);
                im[i] = pair ? outputScale * evaluateCurve(curve, im[i] * scale) : 0.0;
            }
            fft(re, im, false);
            for (size_t k = 0; k <= n / 2; ++k)
            {
                const Complex z(re[k], im[k]);
                const Complex mirror = std::conj(Complex(re[(n - k) % n], im[(n - k) % n]));
                u[first][k] = 0.5 * (z + mirror);
                if (pair)
                    u[first + 1][k] = Complex(0.0, -0.5) * (z - mirror);
            }
        }
        return u;
    }

    const Spectra& spectra;
    const std::vector<double>& curve;
    double toInput;
    double outputScale;
    double rate;
    double toneOmega;
    size_t n;
    std::vector<Complex> unitDelays; // e^(-i omega) at bins 0 .. n/2
};

std::vector<Complex> unitDelaysOf(size_t n)
{
    std::vector<Complex> z(n / 2 + 1);
    for (size_t k = 0; k < z.size(); ++k)
        z[k] = std::polar(1.0, -2.0 * pi * static_cast<double>(k) / static_cast<double>(n));
    return z;
}

double energyOver(const Spectra& spectra, size_t lowestBin, size_t highestBin)
{
    double energy = 0.0;
    for (const auto& y : spectra.y)
        for (size_t k = lowestBin; k <= highestBin; ++k)
            energy += std::norm(y[k]);
    return energy;
}

// The filter after, bin by bin, that best takes the curve's outputs to Y over all levels.
std::vector<Complex> afterResponse(const Spectra& spectra, const std::vector<std::vector<Complex>>& u)
{
    const size_t bins = u.front().size();
    double meanEnergy = 0.0;
    for (const auto& level : u)
        for (const auto& v : level)
            meanEnergy += std::norm(v);
    meanEnergy /= static_cast<double>(bins * u.size());
    std::vector<Complex> a(bins);
    for (size_t k = 0; k < bins; ++k)
    {
        Complex cross = 0.0;
        double energy = 0.0;
        for (size_t m = 0; m < u.size(); ++m)
        {
            cross += spectra.y[m][k] * std::conj(u[m][k]);
            energy += std::norm(u[m][k]);
        }
        // Bins the curve's output leaves (nearly) empty say nothing of the filter.
        a[k] = cross / (energy + 1e-12 * meanEnergy);
    }
    return a;
}

// The bins where the curve's outputs hold enough for the filter after to be measured there.
std::vector<bool> measuredBins(const std::vector<std::vector<Complex>>& u)
{
    const size_t bins = u.front().size();
    std::vector<double> energy(bins, 0.0);
    double mean = 0.0;
    for (const auto& level : u)
        for (size_t k = 0; k < bins; ++k)
        {
            energy[k] += std::norm(level[k]);
            mean += std::norm(level[k]);
        }
    mean /= static_cast<double>(bins);
    std::vector<bool> measured(bins);
    for (size_t k = 0; k < bins; ++k)
        measured[k] = energy[k] > 1e-4 * mean;
    // The mean of a curve that is symmetric comes only from the band section not being so: too
    // little to tell whether the filter passes it.
    measured[0] = energy[0] > 1e-2 * mean;
    return measured;
}

struct Fitted
{
    double misfit = 0.0; // of the band section
    double cost = 0.0;   // with the filter before's plainness
    std::vector<double> residuals;
};

struct Objective
{
    Fitted operator()(const Parameters& p) const
    {
        const auto u = outputs(shapeOf(p));
        const auto a = afterResponse(spectra, u);
        Fitted fitted;
        const double scale = energy > 0.0 ? 1.0 / std::sqrt(energy) : 0.0;
        for (size_t m = 0; m < u.size(); ++m)
            for (size_t k = lowestBin; k <= highestBin; ++k)
            {
                const Complex r = (spectra.y[m][k] - a[k] * u[m][k]) * scale;
                fitted.residuals.push_back(r.real());
                fitted.residuals.push_back(r.imag());
                fitted.misfit += std::norm(r);
            }
        // Where the band section hardly bends the curve, the split of a filter between before
        // and after it cannot be told, and matters as little: the filter before is then kept
        // plain, each shape costing a little.
        const std::array<double, 4> plainness { std::log(std::exp(p[0]) / plainHighPassHz), p[2], p[4], p[5] };
        fitted.cost = fitted.misfit;
        for (double v : plainness)
        {
            fitted.residuals.push_back(plainnessWeight * v);
            fitted.cost += plainnessWeight * plainnessWeight * v * v;
        }
        return fitted;
    }

    const Spectra& spectra;
    const CurveOutputs& outputs;
    size_t lowestBin;
    size_t highestBin;
    double energy;
};

// Levenberg-Marquardt within the limits.
Parameters refine(const Objective& objective, const Parameters& p, const Limits& limits, int iterations)
{
    const auto toParameters = [](const std::vector<double>& v)
    {
        Parameters q {};
        std::copy(v.begin(), v.end(), q.begin());
        return q;
    };
    const auto residuals = [&](const std::vector<double>& v) { return objective(toParameters(v)).residuals; };
    const auto within = [&](std::vector<double>& v)
    {
        const auto q = clamped(toParameters(v), limits);
        v.assign(q.begin(), q.end());
    };
    LeastSquaresSteps steps;
    steps.iterations = iterations;
    return toParameters(fitLeastSquares(residuals, { p.begin(), p.end() }, within, steps));
}

// The filter after as played: a high-pass section for its long low-frequency tail (the corner
// pair that leaves the shortest response) and the rest as an impulse response of a few
// milliseconds, tapered at its end.
LinearFilter playableAfter(const std::vector<Complex>& a, const std::vector<bool>& measured, size_t lowestBin,
                           double sampleRate, const std::array<double, 2>* previousCorners,
                           std::array<double, 2>& corners, double& lateEnergy)
{
    const size_t n = 2 * (a.size() - 1);
    const auto lead = static_cast<size_t>(std::lround(afterLeadSeconds * sampleRate));
    const auto tail = static_cast<size_t>(std::lround(afterTailSeconds * sampleRate));
    const auto responseWith = [&](const BiquadSection* section)
    {
        const auto sectionAt = [&](size_t k)
        {
            return section ? section->response(2.0 * pi * static_cast<double>(k) / static_cast<double>(n))
                           : Complex(1.0);
        };
        // Below the band section what is left of the filter is taken to be flat (the section's
        // lowest bin), so the high-pass alone shapes it: the mean it passes would otherwise trade
        // with the curve's offset.
        const Complex lowest = a[lowestBin] / sectionAt(lowestBin);
        std::vector<double> re(n, 0.0), im(n, 0.0);
        for (size_t k = 0; k <= n / 2; ++k)
        {
            const Complex r = k >= lowestBin ? a[k] / sectionAt(k) : lowest;
            re[k] = r.real();
            im[k] = r.imag();
            if (k > 0 && k < n / 2)
            {
                re[n - k] = r.real();
                im[n - k] = -r.imag();
            }
        }
        fft(re, im, true);
        for (double& v : re)
            v /= static_cast<double>(n);
        return re;
    };
    const auto lateOf = [&](const std::vector<double>& r)
    {
        double late = 0.0, all = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            all += r[i] * r[i];
            if (i > tail && i < n - lead)
                late += r[i] * r[i];
        }
        return all > 0.0 ? late / all : 0.0;
    };

    std::optional<BiquadSection> best;
    auto bestResponse = responseWith(nullptr);
    double bestLate = lateOf(bestResponse);
    corners = { 0.0, 0.0 };
    const auto tryCorners = [&](double upperHz, double lowerHz)
    {
        if (!(upperHz <= highestAfterCornerHz && lowerHz <= upperHz))
            return false;
        const double p1 = 2.0 * std::tan(pi * upperHz / sampleRate);
        const double p2 = 2.0 * std::tan(pi * lowerHz / sampleRate);
        const auto section = bilinearHighPass(p1 + p2, p1 * p2);
        auto r = responseWith(&section);
        const double late = lateOf(r);
        if (!(late < bestLate))
            return false;
        best = section;
        bestLate = late;
        bestResponse = std::move(r);
        corners = { upperHz, lowerHz };
        return true;
    };
    // A filter that passes the curve's mean (measured where the curve is not symmetric, and then
    // about as it passes the lowest octave) has no high-pass.
    const bool passesMean = measured[0] && std::abs(a[0]) > 0.5 * std::abs(a[lowestBin]);
    if (!passesMean)
    {
        // The corners found before, or the best pair of a coarse grid; then each corner moved
        // while that shortens the rest, in steps down to a percent.
        if (previousCorners && (*previousCorners)[0] > 0.0)
            tryCorners((*previousCorners)[0], (*previousCorners)[1]);
        else
            for (size_t i = 1; i < afterCornersHz.size(); ++i)
                for (size_t j = 0; j <= i; ++j)
                    tryCorners(afterCornersHz[i], afterCornersHz[j]);
        for (double step = 1.25; best && step > 1.005; step = std::sqrt(step))
            for (bool moved = true; moved;)
            {
                const auto [upper, lower] = corners;
                moved = tryCorners(upper * step, lower) || tryCorners(upper / step, lower) ||
                        (lower > 0.0 && (tryCorners(upper, std::min(upper, lower * step)) || tryCorners(upper, lower / step)));
            }
    }
    lateEnergy = bestLate;

    LinearFilter filter;
    if (best)
        filter.sections.push_back(*best);
    filter.firStart = -static_cast<int>(lead);
    filter.fir.resize(lead + tail + 1);
    const size_t taper = std::max<size_t>(1, tail / 4);
    for (size_t t = 0; t < filter.fir.size(); ++t)
    {
        const size_t index = (t + n - lead) % n;
        double w = 1.0;
        if (t + taper > filter.fir.size())
            w = 0.5 + 0.5 * std::cos(pi * static_cast<double>(t + taper - filter.fir.size() + 1) /
                                     static_cast<double>(taper + 1));
        filter.fir[t] = bestResponse[index] * w;
    }
    return filter;
}
// One period of a periodic signal delayed by d samples (any real d), through its spectrum.
void delayPeriod(std::vector<double>& period, double d)
{
    if (d == 0.0)
        return;
    const size_t n = period.size();
    std::vector<double> im(n, 0.0);
    fft(period, im, false);
    for (size_t k = 1; k < n; ++k)
    {
        // Bin k stands for frequency k, or k - n above the middle; the middle bin is real.
        const double f = k < n / 2 ? static_cast<double>(k) : (k > n / 2 ? static_cast<double>(k) - static_cast<double>(n) : 0.0);
        const auto turned = Complex(period[k], im[k]) * std::polar(1.0, -2.0 * pi * f * d / static_cast<double>(n));
        period[k] = k == n / 2 ? period[k] * std::cos(pi * d) : turned.real();
        im[k] = k == n / 2 ? 0.0 : turned.imag();
    }
    fft(period, im, true);
    for (double& v : period)
        v /= static_cast<double>(n);
}
// A low shelf and a high shelf both tilt the band, and the fit can settle on the wrong one:
// it starts from the best of a few tilts of each.
Parameters coarseStart(const Objective& objective, const Parameters& start, const Limits& limits)
{
    Parameters best = start;
    double bestMisfit = objective(start).cost;
    for (double low : shelfGainsTried)
        for (double high : shelfGainsTried)
        {
            Parameters p = start;
            p[1] = std::log(200.0);
            p[2] = low;
            p[3] = std::log(3000.0);
            p[4] = high;
            p = clamped(p, limits);
            const double misfit = objective(p).cost;
            if (misfit < bestMisfit)
            {
                best = p;
                bestMisfit = misfit;
            }
        }
    return best;
}
// The curve's fundamental over a full-scale cosine (its sign: upright or upside down).
double fundamentalOf(const std::vector<double>& curve)
{
    constexpr int steps = 256;
    double sum = 0.0;
    for (int i = 0; i < steps; ++i)
    {
        const double c = std::cos(2.0 * pi * (i + 0.5) / steps);
        sum += evaluateCurve(curve, c) * c;
    }
    return sum;
}
} // namespace

std::optional<BandSection> bandSectionOf(const Probe& probe, const std::vector<double>& x, const std::vector<double>& y,
                                         std::size_t probeOffset, double latencyX, double latencyY)
{
    const auto& layout = probe.layout();
    if (layout.band.empty() || !std::isfinite(latencyX) || !std::isfinite(latencyY))
        return std::nullopt;
    BandSection section;
    section.sampleRate = probe.sampleRate();
    const size_t available = std::min(x.size(), y.size());
    for (const auto& segment : layout.band)
    {
        if (segment.measuredStart() < probeOffset)
            return std::nullopt;
        const size_t start = segment.measuredStart() - probeOffset;
        if (start + segment.periods * segment.period > available)
            return std::nullopt;
        BandLevel level { std::vector<double>(segment.period, 0.0), std::vector<double>(segment.period, 0.0) };
        for (size_t i = 0; i < segment.periods * segment.period; ++i)
        {
            const double xi = x[start + i];
            const double yi = y[start + i];
            if (!std::isfinite(xi) || !std::isfinite(yi))
                return std::nullopt;
            level.x[i % segment.period] += xi / static_cast<double>(segment.periods);
            level.y[i % segment.period] += yi / static_cast<double>(segment.periods);
        }
        // The latencies' fractions move the periods exactly (interpolating between samples, as
        // the pairs are aligned, would dull the top octave and put that in the filters).
        delayPeriod(level.x, latencyX);
        delayPeriod(level.y, latencyY);
        section.levels.push_back(std::move(level));
    }
    return section;
}

std::optional<BandFilters> identifyBandFilters(const BandSection& band, const std::vector<double>& curve,
                                               double inputPeak, double outputScale, double toneOmega,
                                               const BandFilters* previous, bool refineBefore)
{
    if (band.levels.empty() || curve.size() < 2 || !(inputPeak > 0.0) || !(outputScale > 0.0) ||
        !(band.sampleRate > 0.0))
        return std::nullopt;
    const size_t n = band.levels.front().x.size();
    if (n < 16 || fftSizeFor(n) != n)
        return std::nullopt;
    Spectra spectra;
    for (const auto& level : band.levels)
    {
        if (level.x.size() != n || level.y.size() != n)
            return std::nullopt;
        spectra.x.push_back(spectrumOf(level.x));
        spectra.y.push_back(spectrumOf(level.y));
    }
    const double binHz = band.sampleRate / static_cast<double>(n);
    const auto lowestBin = static_cast<size_t>(std::ceil(fittedLowestHz / binHz));
    const auto highestBin = std::min(n / 2, static_cast<size_t>(std::floor(fittedTop * band.sampleRate / binHz)));
    if (lowestBin >= highestBin)
        return std::nullopt;

    const CurveOutputs outputs { spectra, curve, 1.0 / inputPeak, outputScale, band.sampleRate, toneOmega, n,
                                 unitDelaysOf(n) };
    const Objective objective { spectra, outputs, lowestBin, highestBin, energyOver(spectra, lowestBin, highestBin) };
    const auto limits = limitsAt(band.sampleRate);
    const BeforeShape flat { 2.0, 200.0, 0.0, 3000.0, 0.0, 0.0 };
    auto p = clamped(parametersOf(previous ? previous->shape : flat), limits);
    // From a shape found before (the curve has moved a little since), a few steps follow it.
    if (refineBefore)
        p = previous ? refine(objective, p, limits, followingIterations)
                     : refine(objective, coarseStart(objective, p, limits), limits, firstIterations);

    BandFilters filters;
    filters.curveUpright = fundamentalOf(curve) >= 0.0;
    filters.shape = shapeOf(p);
    filters.before = beforeFilter(filters.shape, band.sampleRate, toneOmega);
    const auto u = outputs(filters.shape);
    filters.misfit = objective(p).misfit;
    filters.after = playableAfter(afterResponse(spectra, u), measuredBins(u), lowestBin, band.sampleRate,
                                  previous ? &previous->afterCornersHz : nullptr, filters.afterCornersHz,
                                  filters.lateEnergy);
    if (!std::isfinite(filters.misfit))
        return std::nullopt;
    return filters;
}
} // namespace analysis
