// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <vector>

namespace analysis
{
// What is left of the delay between X and Y in pairs that were already aligned as well as the
// user knew how, and whether taking it out would turn the loop the pairs trace into a curve.
struct Misalignment
{
    bool found = false; // a delay was measured and both branch gaps with it
    // Samples by which Y still lags X (negative: X lags Y). For a periodic signal the one
    // nearest zero: any whole number of periods more aligns the pairs as well.
    double delay = 0.0;
    double period = 0.0;    // samples between equally good delays; 0 when the signal has none in reach
    double gapBefore = 0.0; // largest branch gap of the pairs as given, of Y's peak
    double gapAfter = 0.0;  // the same once X is delayed by `delay`
    // How far the pairs spread around one curve as given and once X is delayed, in dB of Y's
    // RMS: about 0 dB for a cloud.
    double spreadBeforeDb = 0.0;
    double spreadAfterDb = 0.0;
    // The delay explains the loop: without it the branches come several times closer
    // together, and the pairs then lie on one curve (on a steady tone: the harmonics of Y are
    // in phase as a static curve's, up to filters around it).
    bool closesLoop = false;
};

// Aligning must bring the branches at least this many times closer together...
constexpr double loopClosingRatio = 4.0;
// ...from a gap of at least this much of Y's peak: below it the pairs look like a curve already.
constexpr double visibleBranchGap = 2e-3;
// ...and leave the pairs spread around one curve by at most this much.
// Measured on 16384 pairs at 48 kHz through tanh(2.2 x): aligned tones spread -57 dB (noise
// 60 dB down) to -75 dB, noise low-passed at 2 kHz about -31 dB (the interpolation of a
// fractional delay), at 300 Hz -55 dB. Devices with memory that a delay seems to help: a
// backlash of +-0.03 .. 0.2 on that noise -22 .. -6 dB, a 75 ms echo on a tone -22 dB; a
// backlash on a tone spreads as little as -52 dB, but leaves its harmonics' phases unexplained.
constexpr double curveSpreadLimitDb = -26.0;
// Or the pairs as given must spread at least this much, as a cloud does (-0.1 .. 0 dB for
// material delayed by a sample or more; a clip darkened by a 3 kHz low-pass, -9.6 dB on music,
// gathers by 5.9 dB when its filter's lag is taken out)...
constexpr double cloudSpreadDb = -3.0;
// ...and aligning must gather them around one curve by at least this much: white noise
// delayed by a sample or more (no converters) by 8 .. 10 dB, up to the interpolation of a
// fraction; backlashes of +-0.005 .. 0.2 on noise or music by at most 4 dB; through
// converters white noise by 4.4 dB, which no delay makes a curve.
constexpr double cloudGatheringDb = 6.0;
// Fewer pairs than this between the margins say too little about a loop.
constexpr std::size_t minimumPairs = 4096;

// Looks for the delay of Y's middle (all but maxLag + 2 pairs at either end) within +-maxLag
// samples (searchDelay: the whole delay of broadband material, the one nearest zero of a
// tone), then compares the pairs there before and after X is delayed by it (Catmull-Rom, as
// the capture is aligned): their branch gaps, and how closely they follow one curve. A device
// with memory (a compressor, hysteresis) opens a loop that no delay turns into a curve, so it is
// not taken for a misalignment unless its return also really lags. Material too bright for
// branches (white noise) traces a cloud that aligning gathers around a curve; through
// converters, whose low-pass leaves Y without X's top band, it stays a cloud and is not reported.
Misalignment findMisalignment(const std::vector<double>& x, const std::vector<double>& y, std::size_t maxLag);
} // namespace analysis
