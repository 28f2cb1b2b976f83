// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/Fft.h"
#include "analysis/Frequency.h"

#include <cmath>
#include <utility>

namespace analysis
{
// Each stage's twiddles are computed once and its butterflies run block by block, so the arrays
// are walked in order.
void fft(std::vector<double>& re, std::vector<double>& im, bool inverse)
{
    const std::size_t n = re.size();
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
        {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    // The twiddles of the longest stage, kept per thread for the size last used: every stage
    // takes every (n / length)th of them.
    thread_local std::vector<double> cosines;
    thread_local std::vector<double> sines;
    if (cosines.size() != n / 2)
    {
        cosines.resize(n / 2);
        sines.resize(n / 2);
        for (std::size_t k = 0; k < n / 2; ++k)
        {
            const double angle = -2.0 * pi * static_cast<double>(k) / static_cast<double>(n);
            cosines[k] = std::cos(angle);
            sines[k] = std::sin(angle);
        }
    }
    std::vector<double> wr(n / 2 + 1), wi(n / 2 + 1);
    for (std::size_t length = 2; length <= n; length <<= 1)
    {
        const std::size_t half = length / 2;
        const std::size_t stride = n / length;
        for (std::size_t k = 0; k < half; ++k)
        {
            wr[k] = cosines[k * stride];
            wi[k] = inverse ? -sines[k * stride] : sines[k * stride];
        }
        for (std::size_t start = 0; start < n; start += length)
            for (std::size_t k = 0; k < half; ++k)
            {
                const std::size_t a = start + k;
                const std::size_t b = a + half;
                const double tr = re[b] * wr[k] - im[b] * wi[k];
                const double ti = re[b] * wi[k] + im[b] * wr[k];
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
    }
}

std::size_t fftSizeFor(std::size_t n)
{
    std::size_t size = 1;
    while (size < n)
        size <<= 1;
    return size;
}
} // namespace analysis
