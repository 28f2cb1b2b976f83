// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <vector>

namespace analysis
{
// In-place radix-2 FFT of re + i im (size a power of two); `inverse` without the 1/n.
void fft(std::vector<double>& re, std::vector<double>& im, bool inverse);

// The smallest power of two at least n (1 for 0).
std::size_t fftSizeFor(std::size_t n);
} // namespace analysis
