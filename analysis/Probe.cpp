// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/Probe.h"
#include "analysis/Fft.h"
#include "analysis/Frequency.h"

#include "estimation/CaptureLimits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace analysis
{
namespace
{
constexpr double leadSeconds = 0.25;
constexpr double markerSeconds = 0.2;
constexpr double gapSeconds = 0.1;
constexpr double levelSeconds = 1.0;
constexpr double settleSeconds = 0.5;
constexpr double fadeSeconds = 0.005;
constexpr std::array<double, 3> levelDbs { -18.0, -12.0, -6.0 };
constexpr std::array<std::uint64_t, 2> markerSeeds { 0x5641524e454e4e41ULL, 0x50524f4245424242ULL };
constexpr std::array<std::uint64_t, 2> bandMarkerSeeds { 0x42414e444d41524bULL, 0x42414e444d4b5242ULL };
constexpr std::uint64_t bandSeed = 0x42524f414442414eULL;
constexpr std::uint64_t validationSeed = 0x484f4c444f555421ULL;
// The band section: a period of at least this long (a power of two of samples, so that the
// filters' responses are measured on its FFT bins), its levels, and its band.
constexpr double bandPeriodSeconds = 0.17;
constexpr std::array<double, 3> bandLevelDbs { 0.0, -6.0, -14.0 };
constexpr double bandLowestHz = 5.0;
constexpr double bandTop = 0.45; // of the sample rate
// The noise held out for judging the clone: 20 Hz up to 20 kHz (or the band's top), pink.
constexpr double validationSeconds = 0.8;
constexpr std::array<double, 2> validationLevelDbs { 0.0, -12.0 };
constexpr double validationLowestHz = 20.0;
constexpr double validationHighestHz = 20000.0;
// The markers' band ends at this fraction of the sample rate: the correlation peak stays
// narrow, and its samples are band-limited well below Nyquist so they interpolate exactly.
constexpr double markerBandEnd = 0.2;
constexpr int lowpassHalfTaps = 32;
// X must match marker A this closely (normalised correlation) to be taken as the probe.
constexpr double recognitionCorrelation = 0.99;
// The marker search's sub-sample refinement reads a little past the longest delay.
constexpr size_t returnMargin = 64;

bool isUsableRate(double sampleRate) noexcept
{
    return sampleRate > 0.0 && std::isfinite(sampleRate);
}

// Sample counts beyond any allocation (a rate near the top of the double range) come out as 0.
size_t samplesOf(double seconds, double sampleRate) noexcept
{
    const double samples = seconds * sampleRate;
    if (!(samples >= 0.0 && samples < 0x1p52))
        return 0;
    return static_cast<size_t>(std::lround(samples));
}

// splitmix64: a fixed sequence on every platform, unlike the standard distributions.
std::uint64_t nextRandom(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

double uniformOpen(std::uint64_t& state)
{
    return (static_cast<double>(nextRandom(state) >> 11) + 0.5) / 9007199254740992.0;
}

// Raised-cosine gain for sample i of a section of n samples with fades of f samples.
double fadeGain(size_t i, size_t n, size_t f)
{
    const auto ramp = [f](size_t k)
    { return 0.5 - 0.5 * std::cos(pi * (static_cast<double>(k) + 0.5) / static_cast<double>(f)); };
    if (f == 0)
        return 1.0;
    if (i < f)
        return ramp(i);
    if (n - 1 - i < f)
        return ramp(n - 1 - i);
    return 1.0;
}

void writeTone(std::vector<double>& out, const ProbeSegment& segment, double amplitude, double sampleRate,
               size_t fadeIn, size_t fadeOut)
{
    for (size_t i = 0; i < segment.length; ++i)
    {
        double gain = amplitude;
        if (i < fadeIn)
            gain *= fadeGain(i, 2 * fadeIn, fadeIn);
        if (segment.length - 1 - i < fadeOut)
            gain *= fadeGain(segment.length - 1 - i, 2 * fadeOut, fadeOut);
        out[segment.start + i] = gain * std::sin(2.0 * pi * probeToneHz * static_cast<double>(i) / sampleRate);
    }
}

size_t bandPeriodAt(double sampleRate)
{
    return fftSizeFor(samplesOf(bandPeriodSeconds, sampleRate));
}

ProbeLayout layoutAt(double sampleRate, ProbeEdition edition)
{
    ProbeLayout layout;
    layout.edition = edition;
    if (!isUsableRate(sampleRate) || samplesOf(1.0, sampleRate) == 0)
        return layout;
    const size_t gap = samplesOf(gapSeconds, sampleRate);
    layout.markerLength = samplesOf(markerSeconds, sampleRate);
    layout.settle = samplesOf(settleSeconds, sampleRate);
    layout.fade = samplesOf(fadeSeconds, sampleRate);
    size_t at = samplesOf(leadSeconds, sampleRate);
    layout.markerStart[0] = at;
    at += layout.markerLength + gap;
    for (size_t s = 0; s < levelDbs.size(); ++s)
    {
        layout.levels[s] = { at, samplesOf(levelSeconds, sampleRate), levelDbs[s] };
        at += layout.levels[s].length;
    }
    at += gap;
    if (edition == ProbeEdition::withBand)
    {
        const size_t period = bandPeriodAt(sampleRate);
        for (double levelDb : bandLevelDbs)
        {
            PeriodicSegment segment;
            segment.start = at;
            segment.period = period;
            segment.levelDb = levelDb;
            layout.band.push_back(segment);
            at += (segment.settlePeriods + segment.periods) * period + layout.fade;
        }
        at += gap;
        for (size_t s = 0; s < validationLevelDbs.size(); ++s)
        {
            layout.validation[s] = { at, samplesOf(validationSeconds, sampleRate), validationLevelDbs[s] };
            at += layout.validation[s].length;
        }
        at += gap;
    }
    layout.markerStart[1] = at;
    at += layout.markerLength + gap;
    layout.fullLevel = { at, static_cast<size_t>(kLongestCaptureSamples) + layout.settle, 0.0 };
    layout.total = at + layout.fullLevel.length;
    return layout;
}

// n Gaussian samples (Box-Muller: two from two uniform ones).
std::vector<double> gaussianNoise(size_t n, std::uint64_t seed)
{
    std::uint64_t state = seed;
    std::vector<double> white(n);
    for (size_t i = 0; i < n; i += 2)
    {
        const double radius = std::sqrt(-2.0 * std::log(uniformOpen(state)));
        const double angle = 2.0 * pi * uniformOpen(state);
        white[i] = radius * std::cos(angle);
        if (i + 1 < n)
            white[i + 1] = radius * std::sin(angle);
    }
    return white;
}

void scaleToPeakOfOne(std::vector<double>& v)
{
    double peak = 0.0;
    for (double x : v)
        peak = std::max(peak, std::abs(x));
    if (peak > 0.0)
        for (double& x : v)
            x /= peak;
}

// A real signal of n samples (a power of two) from the amplitudes of its positive-frequency
// bins and phases drawn from `seed`: periodic in n, and scaled to a peak of 1.
std::vector<double> fromSpectrum(const std::vector<double>& amplitude, size_t n, std::uint64_t seed, bool randomPhase,
                                 const std::vector<double>& phaseSource)
{
    std::vector<double> re(n, 0.0), im(n, 0.0);
    std::uint64_t state = seed;
    for (size_t k = 1; k < n / 2; ++k)
    {
        if (!(amplitude[k] > 0.0))
            continue;
        const double phase = randomPhase ? 2.0 * pi * uniformOpen(state) : phaseSource[k];
        re[k] = amplitude[k] * std::cos(phase);
        im[k] = amplitude[k] * std::sin(phase);
        re[n - k] = re[k];
        im[n - k] = -im[k];
    }
    fft(re, im, true);
    scaleToPeakOfOne(re);
    return re;
}

// One period of the band section: every bin from bandLowestHz to bandTop of the rate, falling
// 3 dB an octave as music does, in random phases.
std::vector<double> makeBandPeriod(size_t period, double sampleRate)
{
    std::vector<double> amplitude(period / 2 + 1, 0.0);
    for (size_t k = 1; k < period / 2; ++k)
    {
        const double hz = static_cast<double>(k) * sampleRate / static_cast<double>(period);
        if (hz >= bandLowestHz && hz <= bandTop * sampleRate)
            amplitude[k] = 1.0 / std::sqrt(hz);
    }
    return fromSpectrum(amplitude, period, bandSeed, true, {});
}

// Pink noise between validationLowestHz and validationHighestHz (at most the band's top), n samples,
// peak 1: Gaussian noise shaped through the FFT.
std::vector<double> makeValidationNoise(size_t n, double sampleRate, std::uint64_t seed)
{
    const size_t size = fftSizeFor(n);
    auto white = gaussianNoise(size, seed);
    std::vector<double> im(size, 0.0);
    fft(white, im, false);
    std::vector<double> amplitude(size / 2 + 1, 0.0), phase(size / 2 + 1, 0.0);
    const double top = std::min(validationHighestHz, bandTop * sampleRate);
    for (size_t k = 1; k < size / 2; ++k)
    {
        const double hz = static_cast<double>(k) * sampleRate / static_cast<double>(size);
        if (hz >= validationLowestHz && hz <= top)
            amplitude[k] = std::hypot(white[k], im[k]) / std::sqrt(hz);
        phase[k] = std::atan2(im[k], white[k]);
    }
    auto noise = fromSpectrum(amplitude, size, 0, false, phase);
    noise.resize(n);
    scaleToPeakOfOne(noise);
    return noise;
}

std::vector<double> makeMarker(const ProbeLayout& layout, double sampleRate, size_t which)
{
    const size_t n = layout.markerLength;
    if (n == 0)
        return {};
    const auto seeds = layout.edition == ProbeEdition::withBand ? bandMarkerSeeds : markerSeeds;
    const auto white = gaussianNoise(n + 2 * lowpassHalfTaps, seeds[which]);

    // Blackman-windowed sinc low-pass; a filtered Gaussian sequence stays Gaussian.
    std::vector<double> taps(2 * lowpassHalfTaps + 1);
    for (int k = -lowpassHalfTaps; k <= lowpassHalfTaps; ++k)
    {
        const double u = static_cast<double>(k);
        const double sinc = k == 0 ? 2.0 * markerBandEnd : std::sin(2.0 * pi * markerBandEnd * u) / (pi * u);
        const double w = 0.42 + 0.5 * std::cos(pi * u / (lowpassHalfTaps + 1)) +
                         0.08 * std::cos(2.0 * pi * u / (lowpassHalfTaps + 1));
        taps[static_cast<size_t>(k + lowpassHalfTaps)] = sinc * w;
    }
    std::vector<double> marker(n);
    const size_t fade = samplesOf(fadeSeconds, sampleRate);
    double peak = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        double sum = 0.0;
        for (size_t k = 0; k < taps.size(); ++k)
            sum += taps[k] * white[i + k];
        marker[i] = sum * fadeGain(i, n, std::min(fade, n / 2));
        peak = std::max(peak, std::abs(marker[i]));
    }
    if (peak > 0.0)
        for (double& v : marker)
            v *= probeMarkerPeak / peak;
    return marker;
}
} // namespace

Probe::Probe(double sampleRate, ProbeEdition edition) : rate(sampleRate), positions(layoutAt(sampleRate, edition))
{
    for (size_t m = 0; m < markers.size(); ++m)
        markers[m] = makeMarker(positions, rate, m);
    if (!positions.band.empty())
    {
        band = makeBandPeriod(positions.band.front().period, rate);
        for (double& v : band)
            v *= probeBandPeak;
    }
}

const std::vector<double>& Probe::marker(int which) const noexcept
{
    return markers[static_cast<size_t>(std::clamp(which, 0, 1))];
}

std::vector<double> Probe::generate() const
{
    std::vector<double> probe(positions.total, 0.0);
    for (size_t m = 0; m < markers.size(); ++m)
        std::copy(markers[m].begin(), markers[m].end(),
                  probe.begin() + static_cast<std::ptrdiff_t>(positions.markerStart[m]));
    const size_t fade = samplesOf(fadeSeconds, rate);
    for (const auto& segment : positions.levels)
        writeTone(probe, segment, probePeak * std::pow(10.0, segment.levelDb / 20.0), rate, fade, fade);
    for (const auto& segment : positions.band)
    {
        const double gain = std::pow(10.0, segment.levelDb / 20.0);
        const size_t length = (segment.settlePeriods + segment.periods) * segment.period + fade;
        for (size_t i = 0; i < length; ++i)
        {
            double g = gain;
            if (i < fade)
                g *= fadeGain(i, 2 * fade, fade);
            if (length - 1 - i < fade)
                g *= fadeGain(length - 1 - i, 2 * fade, fade);
            probe[segment.start + i] = g * band[i % segment.period];
        }
    }
    for (size_t s = 0; s < positions.validation.size(); ++s)
    {
        const auto& segment = positions.validation[s];
        const auto noise = makeValidationNoise(segment.length, rate, validationSeed + s);
        const double gain = probePeak * std::pow(10.0, segment.levelDb / 20.0);
        for (size_t i = 0; i < segment.length; ++i)
            probe[segment.start + i] = gain * noise[i] * fadeGain(i, segment.length, fade);
    }
    // No fade at the end: the newest samples must be the steady tone.
    writeTone(probe, positions.fullLevel, probePeak, rate, fade, 0);
    return probe;
}

std::vector<double> Probe::generate(double levelDbfs) const
{
    auto probe = generate();
    const double gain = std::pow(10.0, (levelDbfs - probeLevelDbfs) / 20.0);
    for (double& v : probe)
        v *= gain;
    return probe;
}

std::optional<double> playedLevelDbfs(const ProbeLayout& layout, const std::vector<double>& x, size_t probeOffset)
{
    // Whole periods of the tone after its settling time, so the peak is the sine's own.
    const size_t from = std::max(layout.fullLevel.start + layout.settle, probeOffset);
    const size_t to = std::min(layout.fullLevel.start + layout.fullLevel.length, probeOffset + x.size());
    if (to <= from || to - from < layout.settle / 4)
        return std::nullopt;
    double peak = 0.0;
    for (size_t t = from; t < to; ++t)
        peak = std::max(peak, std::abs(x[t - probeOffset]));
    if (!(peak > 0.0) || !std::isfinite(peak))
        return std::nullopt;
    return 20.0 * std::log10(peak);
}

size_t Probe::headFramesAt(double sampleRate) noexcept
{
    const auto layout = layoutAt(sampleRate, ProbeEdition::tonesOnly);
    return layout.markerStart[0] + layout.markerLength;
}

double Probe::startCorrelation(const std::vector<double>& head) const
{
    if (!isUsableRate(rate) || head.size() < headFrames())
        return 0.0;
    const auto& markerA = markers[0];
    double cross = 0.0;
    double energyHead = 0.0;
    double energyMarker = 0.0;
    for (size_t i = 0; i < markerA.size(); ++i)
    {
        const double x = head[positions.markerStart[0] + i];
        cross += x * markerA[i];
        energyHead += x * x;
        energyMarker += markerA[i] * markerA[i];
    }
    double energyLead = 0.0;
    for (size_t i = 0; i < positions.markerStart[0]; ++i)
        energyLead += head[i] * head[i];
    // The lead-in must be (nearly) silent too, so that the probe starts at the first sample.
    if (!(energyHead > 0.0) || !(energyLead < 1e-4 * energyHead))
        return 0.0;
    return cross / std::sqrt(energyHead * energyMarker);
}

bool Probe::isStartOf(const std::vector<double>& xHead) const
{
    return startCorrelation(xHead) > recognitionCorrelation;
}

size_t Probe::maxDelaySamples() const noexcept
{
    const double samples = std::ceil(maxProbeDelaySeconds * rate);
    return samples >= 0.0 && samples < 0x1p52 ? static_cast<size_t>(samples) : 0;
}

size_t Probe::returnReach() const noexcept
{
    return positions.total + maxDelaySamples() + returnMargin;
}

std::optional<Probe> recogniseProbe(const std::vector<double>& xHead, double sampleRate)
{
    if (!isUsableRate(sampleRate) || xHead.size() < Probe::headFramesAt(sampleRate))
        return std::nullopt;
    for (auto edition : { ProbeEdition::withBand, ProbeEdition::tonesOnly })
    {
        Probe probe(sampleRate, edition);
        if (probe.isStartOf(xHead))
            return probe;
    }
    return std::nullopt;
}
} // namespace analysis
