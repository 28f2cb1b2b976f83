// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/BandFilters.h"
#include "analysis/TakeFilters.h"
#include "analysis/ToneAnalysis.h"
#include "estimation/EstimationMethod.h"

#include <complex>
#include <cstddef>
#include <optional>
#include <vector>

namespace analysis
{
// The high-pass filtering after the curve, as one section H(s) = s² / (s² + b s + c) of the
// normalised frequency s (radians per sample), taken through the bilinear transform so that it is
// exactly the digital section a clone plays (at low frequencies the two are the same). It holds a first-order high-pass (c = 0), two in
// a row (b = p1 + p2, c = p1 p2) and any second-order one; their sum of corners b and the
// product c shape its phase and its gain alike, so both follow from the phases it leaves.
struct HighPassModel
{
    double b = 0.0;
    double c = 0.0;

    std::complex<double> response(double omega) const;
    // The corners of its two sections in radians per sample (equal and complex for a resonant
    // second-order one: then both hold sqrt(c)).
    double lowerCorner() const;
    double upperCorner() const;
    bool resonant() const { return b * b < 4.0 * c; }
};

// What the alignment of X and Y rests on, which decides what a phase that turns harmonic k by k
// times a constant is: a filter before the curve, a delay left over, or the user's choice.
enum class DelayBasis
{
    marker,    // a broadband delay measurement (the probe's markers): a filter before the curve,
               // which can only advance the tone, and is taken out
    estimated, // found from the signals: a filter before or a delay left over, taken out alike
    given      // the user's latencies: left as they are
};

// What the linear filtering around a static curve does to one harmonic of the tone.
struct HarmonicFiltering
{
    int harmonic = 0;
    double phaseAfter = 0.0; // radians the filter after the curve advances it
    double gainAfter = 1.0;
};

// The linear filtering found around the curve on a steady tone. A static curve driven by a
// cosine returns harmonics that are all in phase with it (0 or pi); what turns them is the
// filtering after the curve, high-passes turning the low harmonics most. A filter before the
// curve only moves and scales the tone it drives the curve with, which turns harmonic k by k
// times its phase at the tone, just as a delay does.
struct FilterSeparation
{
    bool estimated = false;  // X held a steady tone and Y its harmonics
    bool explained = false;  // the model leaves the harmonics' phases as a static curve's
    bool compensate = false; // explained, and the filtering is large enough to take out
    SteadyTone tone;         // of X over the capture
    DelayBasis delayBasis = DelayBasis::given;
    double beforePhase = 0.0; // radians the tone leads by at the curve (a delay when it is negative)
    HighPassModel after;
    double phaseMisfit = 0.0;                 // RMS of the harmonics' phase left unexplained, weighted by energy
    bool returnHoldsDc = true;                // Y keeps the curve's mean (no high-pass after the curve removed it)
    std::vector<HarmonicFiltering> harmonics; // 1 .. reportedHarmonics, where Y holds them
    // Over the whole band, from the probe's band section: when present, the filters taken out
    // and played are these (the tone's model above stays as what the tone alone shows).
    std::optional<BandFilters> band;
    // Where X holds no steady tone, the coupling filters sought on the take itself: then `band`
    // holds them where they were found, and the finding says what the take told.
    bool onTake = false;
    TakeFilterFinding takeFinding = TakeFilterFinding::found;

    double beforeGain() const; // at the tone, taken as a first-order high-pass
    // The corners of the high-passes found, in radians per sample, when they are not negligible:
    // the one before the curve only where the probe's markers tell it from a delay.
    std::optional<double> beforeCorner() const;
    std::optional<double> afterCorner() const;
};

constexpr int reportedHarmonics = 10;
// The model explains a return when the phase it leaves is at most this (RMS, radians,
// weighted by the harmonics' energy).
// Measured: static curves in filters leave below 2e-5 with noise 90 dB down and below 8e-5 with
// noise 60 dB down; a compressor leaves 1.5e-3, a backlash before the curve 1e-3, an echo 0.04.
constexpr double explainedPhaseMisfit = 3e-4;
// Filtering smaller than this (equivalent corner, of the tone's frequency) is not taken out.
constexpr double negligibleCorner = 0.004;

// Finds the filtering around the curve from an aligned capture whose X is a steady tone.
// Nothing is estimated when X is not a steady tone or Y holds no harmonics of it.
FilterSeparation separateFilters(const std::vector<double>& x, const std::vector<double>& y, DelayBasis basis);

// The capture as the curve itself saw it: X turned by the phase of the filter before the curve
// unless the delay was given (its gain at the tone is left out, so X keeps its peak), and the harmonics of Y freed of
// the high-pass after it. What Y holds besides the harmonics (noise, anything a static curve cannot explain) stays as
// it is. Works on any stretch of the same tone (the probe's level segments too). Returns x and y unchanged when nothing
// is to be compensated, and for filters found on a take, whose pairs are compensated where the
// filters are found (identifyTakeFilters).
struct CompensatedPairs
{
    std::vector<double> x;
    std::vector<double> y;
};
CompensatedPairs compensateFilters(const std::vector<double>& x, const std::vector<double>& y,
                                   const FilterSeparation& filters);

// What the filter after the curve makes of the curve's output `curveOutput` (the curve applied
// to compensated X): its harmonics turned and scaled as the model says; a take's filter after
// plays from silence.
std::vector<double> applyFilterAfter(const std::vector<double>& curveOutput, const FilterSeparation& filters);

// How well the curve together with its filters explains the return: RMS(after(curve(x)) - y)
// over RMS(y) in dB, x compensated as the curve saw it and y as returned, in the units of the
// compensated return the table was estimated from. Without filters to compensate, the curve
// alone against y (reproductionErrorDb).
double reproductionWithFiltersDb(const std::vector<double>& table, const std::vector<double>& compensatedX,
                                 const std::vector<double>& returnedY, const FilterSeparation& filters);

// The table moved so that f(0) = 0 and scaled back to a peak of 1, for a return that holds no
// DC: a coupled output removes the curve's mean, so its level is unknown.
std::vector<double> placedAtZero(std::vector<double> table);
} // namespace analysis
