// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace analysis
{
// The probe signal played into a device so that its return can be aligned, judged static or
// not, and measured. At any sample rate it is, in order:
//   silence 0.25 s | marker A 0.2 s | silence 0.1 s | tone at -18, -12, -6 dB, 1 s each |
//   silence 0.1 s | marker B 0.2 s | silence 0.1 s | tone at full level, the longest capture + 0.5 s
// The markers are band-limited Gaussian noise (two different sequences); the tone is a sine of
// probeToneHz. The probe ends in the full-level tone, so the newest samples of a recording (what
// a measurement captures) are that steady tone.

// The probe's editions. `withBand` adds, between the level segments and marker B, a periodic
// broadband section at three levels (the filters around the curve are identified from it across
// the band) and a stretch of music-like noise at full level and 6 dB under it that no fit uses
// (the clone is judged on it):
//   ... tones | silence 0.1 s | band at 0, -6, -14 dB: each a settling period and two measured
//   ones of about 0.17 s, faded out | silence 0.1 s | noise at 0 and -6 dB, 0.8 s each |
//   silence 0.1 s | marker B ...
// Its markers are other sequences, so a return tells which edition was played.
enum class ProbeEdition
{
    tonesOnly,
    withBand
};
constexpr ProbeEdition newestProbeEdition = ProbeEdition::withBand;

constexpr double probeToneHz = 110.0;
constexpr double probePeak = 0.8912509381337456; // -1 dBFS: the tone's amplitude
// The probe may be played at any level: the whole of it scaled, so that every section keeps its
// relation to the tone. Its level is the tone's peak; below the lowest, a 16-bit or an
// interface's noise would drown the -18 dB segment and the markers.
constexpr double probeLevelDbfs = -1.0;
constexpr double lowestProbeLevelDbfs = -60.0;
constexpr double probeMarkerPeak = 0.5 * probePeak;
// The delay of a return is searched up to this many seconds either way.
constexpr double maxProbeDelaySeconds = 10.0;

struct ProbeSegment
{
    size_t start = 0;
    size_t length = 0;
    double levelDb = 0.0; // relative to the full-level tone
};

// One level of the band section: `settlePeriods` periods for the device to settle, then
// `periods` measured ones, then a fade of `fade` samples continuing the last.
struct PeriodicSegment
{
    size_t start = 0;
    size_t period = 0;
    size_t settlePeriods = 1;
    size_t periods = 2;
    double levelDb = 0.0; // of its peak against the band's full level
    size_t measuredStart() const noexcept { return start + settlePeriods * period; }
};

struct ProbeLayout
{
    ProbeEdition edition = ProbeEdition::tonesOnly;
    size_t markerLength = 0;
    std::array<size_t, 2> markerStart {}; // A, B
    std::array<ProbeSegment, 3> levels {};
    std::vector<PeriodicSegment> band;           // withBand only
    std::array<ProbeSegment, 2> validation {};   // withBand only: noise at 0 and -12 dB
    ProbeSegment fullLevel;
    size_t settle = 0; // samples at the start of each tone section left for the device to settle
    size_t fade = 0;   // of the raised-cosine fades at the ends of the level segments
    size_t total = 0;
};

// The probe at one sample rate: its layout and both markers, built once. A rate that is not
// positive and finite gives an empty probe (no samples, recognised nowhere).
class Probe
{
public:
    explicit Probe(double sampleRate, ProbeEdition edition = ProbeEdition::tonesOnly);

    double sampleRate() const noexcept { return rate; }
    ProbeEdition edition() const noexcept { return positions.edition; }
    const ProbeLayout& layout() const noexcept { return positions; }

    // The probe's length in samples.
    size_t length() const noexcept { return positions.total; }

    // Marker 0 (A) or 1 (B) exactly as it sits in the probe.
    const std::vector<double>& marker(int which) const noexcept;

    // The whole probe, length() samples. Deterministic.
    std::vector<double> generate() const;
    // The same with its tone's peak at `levelDbfs` (probeLevelDbfs gives generate()).
    std::vector<double> generate(double levelDbfs) const;

    // How many of X's first samples isStartOf reads (the lead-in silence and marker A).
    size_t headFrames() const noexcept { return headFramesAt(rate); }

    // Whether X begins with this probe (at any overall gain). Reads only the first headFrames()
    // samples; false when fewer are given.
    bool isStartOf(const std::vector<double>& xHead) const;
    // How closely a signal's first headFrames() samples hold the probe's start: the normalised
    // correlation of marker A at its place, 0 when the lead-in before it is not silent or fewer
    // samples are given. The probe itself gives 1; a device's return of it, less.
    double startCorrelation(const std::vector<double>& head) const;

    // The longest delay searched either way, maxProbeDelaySeconds, in samples (rounded up).
    size_t maxDelaySamples() const noexcept;

    // How many samples of a return, from its start, the marker search reads: the probe's length
    // plus the longest delay searched.
    size_t returnReach() const noexcept;

    // headFrames() of the probe at a rate, without building its markers.
    static size_t headFramesAt(double sampleRate) noexcept;

    // One period of the band section at full level (its peak is probeBandPeak); empty for the
    // edition without it.
    const std::vector<double>& bandPeriod() const noexcept { return band; }

private:
    double rate = 0.0;
    ProbeLayout positions;
    std::array<std::vector<double>, 2> markers;
    std::vector<double> band;
};

// The band section's peak at its full level, 3 dB under the tone, so that the filter before the
// curve (which may raise a broadband signal's peaks) leaves it within the range the tone measures.
constexpr double probeBandPeak = 0.7079457843841379 * probePeak;

// The level the probe was played at, its tone's peak in dBFS, read from X as played: the
// peak of the settled full-level tone. `x` holds the probe from sample `probeOffset` on; none when
// it holds too little of that tone or it is silent.
std::optional<double> playedLevelDbfs(const ProbeLayout& layout, const std::vector<double>& x,
                                      size_t probeOffset = 0);

// The probe (either edition) at sampleRate when X begins with it; nothing otherwise. Builds the probe only when
// X holds enough samples to be recognised.
std::optional<Probe> recogniseProbe(const std::vector<double>& xHead, double sampleRate);
} // namespace analysis
