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
    std::vector<double> wr(n / 2 + 1), wi(n / 2 + 1);
    for (std::size_t length = 2; length <= n; length <<= 1)
    {
        const double angle = (inverse ? 2.0 : -2.0) * pi / static_cast<double>(length);
        const std::size_t half = length / 2;
        for (std::size_t k = 0; k < half; ++k)
        {
            wr[k] = std::cos(angle * static_cast<double>(k));
            wi[k] = std::sin(angle * static_cast<double>(k));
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
