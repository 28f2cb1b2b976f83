// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/ProbeSearch.h"

#include "analysis/Fft.h"
#include "analysis/MarkerDelay.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace analysis
{
// A history runs for seconds, so the markers are correlated with all of it block by block in the
// frequency domain (overlap-save), both markers on each block's one transform, as the marker
// search does about its expected place: centred, so that a DC offset changes nothing.
namespace
{
// What rounding in the transforms may add to a correlation, relative to the block's and the
// marker's energy: taken off every correlation, so that near-silence next to a loud passage
// never reads as a marker.
constexpr double roundingBound = 1e-12;

struct Peak
{
    std::size_t position = 0; // where the marker starts in x
    double strength = 0.0;
};

struct MarkerSpectrum
{
    std::vector<double> re;
    std::vector<double> im;
    double sum = 0.0;
    double energy = 0.0;
};

MarkerSpectrum spectrumOf(const std::vector<double>& marker, std::size_t fftSize)
{
    MarkerSpectrum s { std::vector<double>(fftSize, 0.0), std::vector<double>(fftSize, 0.0), 0.0, 0.0 };
    for (std::size_t i = 0; i < marker.size(); ++i)
    {
        s.re[i] = marker[i];
        s.sum += marker[i];
        s.energy += marker[i] * marker[i];
    }
    fft(s.re, s.im, false);
    return s;
}

// The strongest correlation of each stretch where it reaches minimumMarkerStrength, a marker's
// length from where the stretch began: one marker is one peak.
class PeakTracker
{
public:
    explicit PeakTracker(std::size_t markerLength) : span(markerLength) {}

    void feed(std::size_t position, double correlation, std::vector<Peak>& peaks)
    {
        const double strength = std::abs(correlation);
        if (active && position > end)
            finish(peaks);
        if (!active)
        {
            if (strength >= minimumMarkerStrength)
            {
                active = true;
                end = position + span;
                best = { position, strength };
            }
            return;
        }
        if (strength > best.strength)
            best = { position, strength };
    }

    void finish(std::vector<Peak>& peaks)
    {
        if (active)
            peaks.push_back(best);
        active = false;
    }

private:
    std::size_t span = 0;
    bool active = false;
    std::size_t end = 0;
    Peak best;
};

double finiteOrSilent(double v)
{
    return std::isfinite(v) ? v : 0.0;
}

// Both markers' peaks in x, each marker's in order.
std::array<std::vector<Peak>, 2> markerPeaks(const Probe& probe, const std::vector<double>& x)
{
    std::array<std::vector<Peak>, 2> peaks;
    const std::size_t m = probe.layout().markerLength;
    if (m == 0 || x.size() < m || probe.marker(0).size() != m || probe.marker(1).size() != m)
        return peaks;
    const std::size_t fftSize = fftSizeFor(2 * m);
    const std::size_t step = fftSize - m + 1; // correlations each block gives
    const std::array<MarkerSpectrum, 2> markers { spectrumOf(probe.marker(0), fftSize),
                                                  spectrumOf(probe.marker(1), fftSize) };
    const double count = static_cast<double>(m);
    std::array<double, 2> centredMarkerEnergy {};
    for (std::size_t w = 0; w < 2; ++w)
        centredMarkerEnergy[w] = std::max(0.0, markers[w].energy - markers[w].sum * markers[w].sum / count);
    std::array<PeakTracker, 2> trackers { PeakTracker(m), PeakTracker(m) };

    std::vector<double> re(fftSize), im(fftSize), crossRe(fftSize), crossIm(fftSize);
    std::vector<double> sums(fftSize + 1), energies(fftSize + 1);
    const std::size_t positions = x.size() - m + 1;
    for (std::size_t block = 0; block < positions; block += step)
    {
        const std::size_t correlations = std::min(step, positions - block);
        const std::size_t span = correlations + m - 1;
        std::fill(re.begin(), re.end(), 0.0);
        std::fill(im.begin(), im.end(), 0.0);
        for (std::size_t i = 0; i < span; ++i)
        {
            re[i] = finiteOrSilent(x[block + i]);
            sums[i + 1] = sums[i] + re[i];
            energies[i + 1] = energies[i] + re[i] * re[i];
        }
        fft(re, im, false);
        for (std::size_t w = 0; w < 2; ++w)
        {
            const auto& marker = markers[w];
            for (std::size_t k = 0; k < fftSize; ++k)
            {
                // X times the marker's conjugate: the correlation, circular over the block.
                crossRe[k] = re[k] * marker.re[k] + im[k] * marker.im[k];
                crossIm[k] = im[k] * marker.re[k] - re[k] * marker.im[k];
            }
            fft(crossRe, crossIm, true);
            const double rounding = roundingBound * std::sqrt(energies[span] * marker.energy);
            for (std::size_t j = 0; j < correlations; ++j)
            {
                const double sum = sums[j + m] - sums[j];
                const double cross = crossRe[j] / static_cast<double>(fftSize) - sum * marker.sum / count;
                const double trusted = std::copysign(std::max(0.0, std::abs(cross) - rounding), cross);
                const double energy = std::max(0.0, energies[j + m] - energies[j] - sum * sum / count);
                const double norm = std::sqrt(centredMarkerEnergy[w] * energy);
                trackers[w].feed(block + j, norm > 0.0 ? trusted / norm : 0.0, peaks[w]);
            }
        }
    }
    for (std::size_t w = 0; w < 2; ++w)
        trackers[w].finish(peaks[w]);
    return peaks;
}

struct Play
{
    std::ptrdiff_t start = 0;
    double strength = 0.0;
};
} // namespace

std::vector<std::ptrdiff_t> probeStartsIn(const Probe& probe, const std::vector<double>& x)
{
    const auto& layout = probe.layout();
    const auto peaks = markerPeaks(probe, x);
    std::vector<Play> plays;
    for (std::size_t w = 0; w < 2; ++w)
        for (const auto& peak : peaks[w])
            plays.push_back({ static_cast<std::ptrdiff_t>(peak.position) -
                                  static_cast<std::ptrdiff_t>(layout.markerStart[w]),
                              peak.strength });
    std::sort(plays.begin(), plays.end(),
              [](const Play& a, const Play& b) { return a.start != b.start ? a.start > b.start : a.strength > b.strength; });

    // Both markers of one play give (nearly) the same start; plays lie a probe's length apart.
    const auto sameRange = static_cast<std::ptrdiff_t>(layout.markerLength);
    std::vector<Play> distinct;
    for (const auto& play : plays)
    {
        if (!distinct.empty() && distinct.back().start - play.start <= sameRange)
        {
            if (play.strength > distinct.back().strength)
                distinct.back() = play;
            continue;
        }
        distinct.push_back(play);
    }
    std::vector<std::ptrdiff_t> starts;
    for (const auto& play : distinct)
        starts.push_back(play.start);
    return starts;
}

std::optional<HeldBandSection> newestHeldBandSection(const Probe& probe, const std::vector<double>& x,
                                                     const std::vector<double>& y)
{
    const auto& band = probe.layout().band;
    if (band.empty())
        return std::nullopt;
    const auto first = static_cast<std::ptrdiff_t>(band.front().start);
    const auto& last = band.back();
    const auto end = static_cast<std::ptrdiff_t>(last.measuredStart() + last.periods * last.period);
    const auto held = static_cast<std::ptrdiff_t>(std::min(x.size(), y.size()));
    const auto finite = [](double v) { return std::isfinite(v); };
    for (const auto start : probeStartsIn(probe, x))
    {
        // The section alone, so that its first sample is at a known place whatever the start.
        const auto from = start + first;
        const auto to = start + end;
        if (from < 0 || to > held)
            continue;
        HeldBandSection section { std::vector<double>(x.begin() + from, x.begin() + to),
                                  std::vector<double>(y.begin() + from, y.begin() + to), band.front().start };
        if (std::all_of(section.x.begin(), section.x.end(), finite) &&
            std::all_of(section.y.begin(), section.y.end(), finite))
            return section;
    }
    return std::nullopt;
}

std::optional<BandSection> newestBandSection(const Probe& probe, const std::vector<double>& x,
                                             const std::vector<double>& y, double latencyX, double latencyY)
{
    const auto held = newestHeldBandSection(probe, x, y);
    if (!held)
        return std::nullopt;
    return bandSectionOf(probe, held->x, held->y, held->probeOffset, latencyX, latencyY);
}
} // namespace analysis
