// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <complex>
#include <vector>

namespace analysis
{
// One second-order section, (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
struct BiquadSection
{
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;

    std::complex<double> response(double omega) const;
};

// A linear filter as a clone plays it, at one sample rate: a gain, second-order sections in
// cascade, then an impulse response whose tap i acts `firStart + i` samples later (a negative
// start reaches ahead: the clone is played offline). No sections and no taps: the gain alone.
struct LinearFilter
{
    double gain = 1.0;
    std::vector<BiquadSection> sections;
    std::vector<double> fir;
    int firStart = 0;

    bool isIdentity() const;
    // At omega radians per sample.
    std::complex<double> response(double omega) const;
    // The signal filtered from silence, as long as it is. Non-finite samples stay where they
    // are and are filtered as silence, so they spread to no other sample.
    std::vector<double> process(const std::vector<double>& signal) const;
};

// The analog high-pass s² / (s² + b s + c) (s in radians per sample, c = 0 a first-order one)
// through the bilinear transform; its response at omega is the analog one at 2 tan(omega / 2).
BiquadSection bilinearHighPass(double b, double c);

// A first-order high-pass whose phase at omega is `phase` (0 .. pi/2), scaled to unit gain there.
LinearFilter highPassWithPhase(double omega, double phase);

// A delay of `samples` (|samples| below 64) as a windowed sinc, exact below 0.45 of the rate.
LinearFilter fractionalDelay(double samples);
} // namespace analysis
