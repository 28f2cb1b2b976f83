// SPDX-License-Identifier: GPL-3.0-or-later
// Generated devices as real gear is built: a static curve (or a device with memory) between the
// linear filters around it (coupling high-passes before and after, the converters' elliptic
// low-pass), delayed and with noise in the return.
#pragma once

#include "analysis/LinearFilter.h"

#include <functional>
#include <string>
#include <vector>

namespace chains
{
struct HighPass
{
    int order = 1; // 1, or 2 (Butterworth)
    double cornerHz = 0.0;
};

using Curve = std::function<double(double)>;
// A device with memory: the whole input in, the whole output out.
using Device = std::function<std::vector<double>(const std::vector<double>&, double sampleRate)>;

struct Chain
{
    std::vector<HighPass> before; // between the input and the curve
    std::vector<HighPass> after;  // between the curve and the return
    bool antiAlias = true;        // an elliptic low-pass at 0.45 of the rate, 0.1 dB ripple
    double delay = 0.0;           // samples the return lags, any real number
    double noiseDb = -90.0;       // white noise in the return, RMS against full scale
    // Shaping sections at the chain's rate, after the high-passes on their side of the curve.
    std::vector<analysis::BiquadSection> shapeBefore;
    std::vector<analysis::BiquadSection> shapeAfter;
};

Device staticCurve(Curve f);
// Curves of gear: a soft clip tanh(2.2 x), a tube-like asymmetric one, a hard clip at 0.6.
double softClip(double x);
double tubeLike(double x);
double hardClip(double x);
// Around tanh(2.2 x): a compressor (5 ms attack, 100 ms release, gain 1 / (1 + 4 envelope)), a
// 75 ms echo at 0.3, and a backlash of +-0.05 before the curve (true hysteresis).
Device compressor();
Device echo();
Device backlash();

// Shapes of gear's tone circuits (second-order sections at `rate`): shelves of slope 1, a peak
// of quality q, a Butterworth low-pass, a tone stack (bass up, mids scooped, treble up) and the
// converters' 12th-order elliptic low-pass at 0.45 of the rate (0.1 dB ripple, 90 dB down).
analysis::BiquadSection lowShelf(double hz, double db, double rate);
analysis::BiquadSection peak(double hz, double db, double q, double rate);
analysis::BiquadSection lowPass(double hz, double rate);
std::vector<analysis::BiquadSection> toneStack(double rate);
std::vector<analysis::BiquadSection> steepLowPass();

// What comes back of `input` through the chain at `sampleRate`, `length` samples long.
std::vector<double> play(const std::vector<double>& input, const Device& device, const Chain& chain, double sampleRate,
                         size_t length);

// The chain's high-passes' complex response at hz, as analog sections (the bilinear ones are
// that far below Nyquist).
double gainBefore(const Chain& chain, double hz);

// Re-amp material: notes plucked every 1.5 s, each decaying over a second, of the partials (Hz)
// in random phases (from `seed`), peaking near `peak`.
std::vector<double> pluckedNotes(double sampleRate, double seconds, const std::vector<double>& partialsHz,
                                 double peak = 0.9, unsigned seed = 7);
// 48 partials at unrelated frequencies from 60 Hz to 6 kHz, as a guitar's DI holds.
std::vector<double> musicalPartials(unsigned seed = 99);

// The curve's input at its peak over the newest `window` samples: `input` through the chain's
// filters before the curve (no delay, no noise).
double peakBeforeCurve(const std::vector<double>& input, const Chain& chain, double sampleRate, size_t window);

// A cosine of `hz` and `amplitude`, `length` samples at sampleRate.
std::vector<double> tone(double hz, double amplitude, double sampleRate, size_t length);

// The largest distance between the table and the curve over the inputs where the table is
// measured (|x| <= reach), after the best offset and scale: table(x) against
// curve(x * inputPeak).
double shapeError(const std::vector<double>& table, const Curve& curve, double inputPeak, double reach);
} // namespace chains
