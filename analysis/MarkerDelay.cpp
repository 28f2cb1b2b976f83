// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/MarkerDelay.h"
#include "analysis/Frequency.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace analysis
{
// The markers are Gaussian noise. Through any static curve f, the correlation of the output
// with a Gaussian input is E[f'] times the input's own autocorrelation (Bussgang's theorem):
// however hard the device distorts, the correlation keeps the marker's symmetric peak at the
// true delay, only scaled. The search runs in three steps: whole blocks of `decimation`
// samples over the full range, whole samples near the best block, then the fraction: the
// correlation is band-limited like the marker, so its whole-sample values interpolate exactly
// (windowed sinc) and the interpolated maximum is the delay.
namespace
{
constexpr size_t decimation = 8;
constexpr std::ptrdiff_t wholeSearch = 3 * static_cast<std::ptrdiff_t>(decimation);
constexpr int kernelHalfWidth = 24;
// Echoes are looked for this long after the marker's peak: closer correlations belong to the
// peak itself (a device's band limit widens it).
constexpr double echoNearest = 0.0015;
constexpr double echoFurthest = 0.3;

struct Peak
{
    std::ptrdiff_t position = 0; // where the marker starts in y
    double value = 0.0;          // signed normalised correlation
};

std::vector<double> blockSums(const std::vector<double>& v, size_t begin, size_t end)
{
    std::vector<double> sums((end - begin) / decimation, 0.0);
    for (size_t j = 0; j < sums.size(); ++j)
        for (size_t i = 0; i < decimation; ++i)
            sums[j] += v[begin + j * decimation + i];
    return sums;
}

// The correlation of a marker with a stretch of y, both taken about their means: a return that
// sits on a DC offset (DC-coupled gear) holds the marker as strongly as one that does not.
double centredCorrelation(double cross, double markerSum, double markerEnergy, double sum, double energy, size_t n)
{
    const double count = static_cast<double>(n);
    const double centredCross = cross - sum * markerSum / count;
    const double centredEnergy = std::max(0.0, energy - sum * sum / count);
    const double centredMarkerEnergy = std::max(0.0, markerEnergy - markerSum * markerSum / count);
    const double norm = std::sqrt(centredMarkerEnergy * centredEnergy);
    return norm > 0.0 ? centredCross / norm : 0.0;
}

// Normalised correlation of the marker with y starting at `position` (inside y).
double correlationAt(const std::vector<double>& marker, double markerEnergy, const std::vector<double>& y,
                     std::ptrdiff_t position)
{
    double cross = 0.0;
    double energy = 0.0;
    double sum = 0.0;
    double markerSum = 0.0;
    const double* ys = y.data() + position;
    for (size_t i = 0; i < marker.size(); ++i)
    {
        cross += marker[i] * ys[i];
        energy += ys[i] * ys[i];
        sum += ys[i];
        markerSum += marker[i];
    }
    return centredCorrelation(cross, markerSum, markerEnergy, sum, energy, marker.size());
}

// |Correlation| of block sums for every block-aligned marker start first + p * decimation.
std::vector<double> coarseCorrelation(const std::vector<double>& marker, const std::vector<double>& y, size_t first,
                                      size_t last)
{
    const auto m = blockSums(marker, 0, marker.size());
    const size_t span = last + marker.size() - first;
    const auto ys = blockSums(y, first, first + span - span % decimation);
    if (ys.size() < m.size())
        return {};
    double markerEnergy = 0.0;
    double markerSum = 0.0;
    for (double v : m)
    {
        markerEnergy += v * v;
        markerSum += v;
    }
    std::vector<double> energies(ys.size() + 1, 0.0);
    std::vector<double> sums(ys.size() + 1, 0.0);
    for (size_t j = 0; j < ys.size(); ++j)
    {
        energies[j + 1] = energies[j] + ys[j] * ys[j];
        sums[j + 1] = sums[j] + ys[j];
    }

    std::vector<double> r(ys.size() - m.size() + 1, 0.0);
    for (size_t p = 0; p < r.size(); ++p)
    {
        double cross = 0.0;
        for (size_t j = 0; j < m.size(); ++j)
            cross += m[j] * ys[p + j];
        r[p] = std::abs(centredCorrelation(cross, markerSum, markerEnergy, sums[p + m.size()] - sums[p],
                                           energies[p + m.size()] - energies[p], m.size()));
    }
    return r;
}

double windowedSinc(double u)
{
    if (std::abs(u) >= kernelHalfWidth)
        return 0.0;
    const double sinc = std::abs(u) < 1e-12 ? 1.0 : std::sin(pi * u) / (pi * u);
    const double phase = pi * u / kernelHalfWidth;
    return sinc * (0.42 + 0.5 * std::cos(phase) + 0.08 * std::cos(2.0 * phase));
}

struct Located
{
    bool found = false;
    double position = 0.0; // fractional start of the marker in y
    double strength = 0.0;
    bool inverted = false;
};

// The strongest correlation with the marker at echoNearest .. echoFurthest seconds after its
// peak, relative to the peak: a second copy of the marker is an echo (or a reverberation).
void findEcho(const std::vector<double>& marker, const std::vector<double>& y, double sampleRate, double peakPosition,
              MarkerDelay& result)
{
    double markerEnergy = 0.0;
    for (double v : marker)
        markerEnergy += v * v;
    const auto peak = static_cast<std::ptrdiff_t>(std::lround(peakPosition));
    const double peakValue = std::abs(correlationAt(marker, markerEnergy, y, peak));
    const auto lastStart = static_cast<std::ptrdiff_t>(y.size()) - static_cast<std::ptrdiff_t>(marker.size());
    const auto from = peak + static_cast<std::ptrdiff_t>(std::ceil(echoNearest * sampleRate));
    const auto to = std::min(lastStart, peak + static_cast<std::ptrdiff_t>(std::ceil(echoFurthest * sampleRate)));
    if (!(peakValue > 0.0))
        return;
    for (std::ptrdiff_t p = from; p <= to; ++p)
    {
        const double r = std::abs(correlationAt(marker, markerEnergy, y, p)) / peakValue;
        if (r > result.echoStrength)
        {
            result.echoStrength = r;
            result.echoDelay = static_cast<double>(p - peak);
        }
    }
}

Located locate(const std::vector<double>& marker, const std::vector<double>& y, size_t expected, size_t maxDelay)
{
    Located result;
    const auto reach = static_cast<std::ptrdiff_t>(maxDelay);
    const std::ptrdiff_t margin = wholeSearch + kernelHalfWidth + 2;
    const auto lastStart = static_cast<std::ptrdiff_t>(y.size()) - static_cast<std::ptrdiff_t>(marker.size());
    const std::ptrdiff_t first = std::max<std::ptrdiff_t>(0, static_cast<std::ptrdiff_t>(expected) - reach);
    const std::ptrdiff_t last = std::min(lastStart, static_cast<std::ptrdiff_t>(expected) + reach);
    if (last < first)
        return result;

    const auto blocks = coarseCorrelation(marker, y, static_cast<size_t>(first), static_cast<size_t>(last));
    if (blocks.empty())
        return result;
    const auto strongest = static_cast<size_t>(std::max_element(blocks.begin(), blocks.end()) - blocks.begin());
    const Peak coarse { first + static_cast<std::ptrdiff_t>(strongest * decimation), blocks[strongest] };
    double markerEnergy = 0.0;
    for (double v : marker)
        markerEnergy += v * v;

    // Whole samples around the best block (the block sum blurs the peak by up to one block).
    const std::ptrdiff_t lowest = std::max(first, coarse.position - wholeSearch);
    const std::ptrdiff_t highest = std::min(last, coarse.position + wholeSearch);
    Peak fine;
    for (std::ptrdiff_t p = lowest; p <= highest; ++p)
    {
        const double r = correlationAt(marker, markerEnergy, y, p);
        if (std::abs(r) > std::abs(fine.value))
            fine = { p, r };
    }
    if (!(std::abs(fine.value) >= minimumMarkerStrength))
        return result;
    result.found = true;
    result.strength = std::abs(fine.value);
    result.inverted = fine.value < 0.0;
    result.position = static_cast<double>(fine.position);

    // The fraction: maximise the sinc-interpolated correlation within one sample of the peak.
    // Near either end of y the neighbours are missing and the whole-sample peak stands.
    if (fine.position - margin < 0 || fine.position + margin > lastStart)
        return result;
    const double sign = result.inverted ? -1.0 : 1.0;
    std::vector<double> r(static_cast<size_t>(2 * (kernelHalfWidth + 2) + 1));
    const std::ptrdiff_t base = fine.position - (kernelHalfWidth + 2);
    for (size_t k = 0; k < r.size(); ++k)
        r[k] = sign * correlationAt(marker, markerEnergy, y, base + static_cast<std::ptrdiff_t>(k));
    const auto interpolated = [&r, base](double position)
    {
        double sum = 0.0;
        for (size_t k = 0; k < r.size(); ++k)
            sum += r[k] * windowedSinc(position - static_cast<double>(base + static_cast<std::ptrdiff_t>(k)));
        return sum;
    };
    // Golden-section search: the interpolated peak is smooth and single within +-1 sample.
    const double ratio = 0.5 * (std::sqrt(5.0) - 1.0);
    double a = result.position - 1.0;
    double b = result.position + 1.0;
    double c = b - ratio * (b - a);
    double d = a + ratio * (b - a);
    double fc = interpolated(c);
    double fd = interpolated(d);
    for (int i = 0; i < 60 && b - a > 1e-7; ++i)
    {
        if (fc > fd)
        {
            b = d;
            d = c;
            fd = fc;
            c = b - ratio * (b - a);
            fc = interpolated(c);
        }
        else
        {
            a = c;
            c = d;
            fc = fd;
            d = a + ratio * (b - a);
            fd = interpolated(d);
        }
    }
    result.position = 0.5 * (a + b);
    return result;
}
} // namespace

MarkerDelay locateProbeMarkers(const Probe& probe, const std::vector<double>& y)
{
    MarkerDelay result;
    const double sampleRate = probe.sampleRate();
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate))
        return result;
    const auto& layout = probe.layout();
    const std::vector<double> view(y.begin(),
                                   y.begin() + static_cast<std::ptrdiff_t>(std::min(probe.returnReach(), y.size())));

    std::array<Located, 2> markers;
    for (int m = 0; m < 2; ++m)
        markers[static_cast<size_t>(m)] =
            locate(probe.marker(m), view, layout.markerStart[static_cast<size_t>(m)], probe.maxDelaySamples());

    const int best = markers[1].found && (!markers[0].found || markers[1].strength > markers[0].strength) ? 1 : 0;
    const auto& chosen = markers[static_cast<size_t>(best)];
    if (!chosen.found)
        return result;
    const auto delayOf = [&layout, &markers](int m) {
        return markers[static_cast<size_t>(m)].position -
               static_cast<double>(layout.markerStart[static_cast<size_t>(m)]);
    };
    result.found = true;
    result.delay = delayOf(best);
    result.strength = chosen.strength;
    result.marker = best;
    result.inverted = chosen.inverted;
    findEcho(probe.marker(best), view, sampleRate, chosen.position, result);
    result.bothFound = markers[0].found && markers[1].found;
    if (result.bothFound)
        result.otherDelay = delayOf(1 - best);
    return result;
}
} // namespace analysis
