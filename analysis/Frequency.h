// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace analysis
{
inline constexpr double pi = 3.141592653589793238462643383279502884;

// Radians per sample at a sample rate as hertz, and back.
constexpr double hertzOf(double omega, double sampleRate)
{
    return omega * sampleRate / (2.0 * pi);
}
constexpr double omegaOf(double hertz, double sampleRate)
{
    return 2.0 * pi * hertz / sampleRate;
}

// A frequency as every text writes it: one decimal below 10 Hz, whole hertz above ("7.5 Hz",
// "110 Hz").
std::string hertzText(double hertz);
} // namespace analysis
