// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace analysis
{
// A steady sine found in a signal: x[n] ≈ dc + amplitude · cos(omega · n + phase).
struct SteadyTone
{
    bool found = false;
    double omega = 0.0; // radians per sample
    double amplitude = 0.0;
    double phase = 0.0; // at n = 0
    double dc = 0.0;
    // RMS of what the tone leaves of the signal, over the signal's RMS (DC removed): near 0 for a
    // clean steady tone, near 1 for music or noise.
    double residual = 1.0;
};

// A signal counts as a steady tone when the tone leaves at most this much of it (-40 dB).
constexpr double steadyToneResidualLimit = 0.01;

// Finds the strongest steady sine in `x` (its frequency to a small fraction of a cycle over the
// whole signal) and how much of `x` it explains; found only when at least 8 periods fit, the
// tone lies below half the sample rate and its residual stays under steadyToneResidualLimit.
SteadyTone findSteadyTone(const std::vector<double>& x);

// Complex amplitudes of the harmonics 0 .. count-1 of omega in `v`, so that
// v[n] ≈ Re(sum_k h[k] · exp(i k omega n)) (h[0] is the mean), measured through a
// Blackman-Harris window so that whatever lies between the harmonics leaks in below -90 dB.
std::vector<std::complex<double>> measureHarmonics(const std::vector<double>& v, double omega, std::size_t count);

// The harmonics below half the sample rate that stand out of what the window leaks: the first
// 48, and all of them when any of harmonics 32 .. 47 still reaches 1e-6 of the fundamental (a
// curve whose harmonics fall that fast has nothing above worth measuring).
std::vector<std::complex<double>> measureAudibleHarmonics(const std::vector<double>& v, double omega);

// Adds Re(sum_k h[k] · exp(i k omega n)) to v[n] for every n.
void addHarmonics(std::vector<double>& v, double omega, const std::vector<std::complex<double>>& h);

// How many harmonics of omega (the DC term included) lie below half the sample rate.
std::size_t harmonicsBelowNyquist(double omega);
} // namespace analysis
