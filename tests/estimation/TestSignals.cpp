/*
 * Generates repeatable signals for the tests and measures tables by their largest magnitude or
 * difference. Random values come from an engine seeded per call, so equal arguments give equal
 * data within a build.
 */
#include "TestSignals.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace testsignals
{
std::vector<double> sine(double frequency, double sampleRate, std::size_t length, double amplitude)
{
    const double pi = std::acos(-1.0);
    std::vector<double> signal(length);
    for (std::size_t n = 0; n < length; ++n)
        signal[n] = amplitude * std::sin(2.0 * pi * frequency * static_cast<double>(n) / sampleRate);
    return signal;
}

std::vector<double> apply(const std::vector<double>& x, const Curve& curve)
{
    std::vector<double> y(x.size());
    std::transform(x.begin(), x.end(), y.begin(), curve);
    return y;
}

std::vector<double> withNoise(std::vector<double> signal, double rms, std::uint64_t seed)
{
    // Box-Muller from a fixed engine, so the noise is the same with every standard library.
    std::mt19937_64 engine(seed);
    const double pi = std::acos(-1.0);
    // Keeps the top 53 bits, which a double holds exactly. The added 0.5 keeps the result above
    // zero, where the logarithm below would be infinite.
    auto unit = [&engine] { return (static_cast<double>(engine() >> 11) + 0.5) * 0x1p-53; };
    for (double& sample : signal)
        sample += rms * std::sqrt(-2.0 * std::log(unit())) * std::cos(2.0 * pi * unit());
    return signal;
}

std::vector<double> uniform(std::size_t length, double low, double high, std::uint64_t seed)
{
    std::mt19937_64 engine(seed);
    std::vector<double> values(length);
    for (double& value : values)
        value = low + (high - low) * static_cast<double>(engine() >> 11) * 0x1p-53;
    return values;
}

double largestMagnitude(const std::vector<double>& values)
{
    // NaN entries are passed over, since std::max keeps peak when the comparison is false. An
    // empty vector gives 0.
    double peak = 0.0;
    for (const double value : values)
        peak = std::max(peak, std::abs(value));
    return peak;
}

double largestDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size())
        return INFINITY;
    double largest = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        // NaN in both vectors counts as equal, because a NaN difference fails the comparison. NaN
        // in just one gives infinity, as do unequal lengths, so any finite tolerance fails on
        // them.
        const double difference = std::abs(a[i] - b[i]);
        if (std::isnan(a[i]) != std::isnan(b[i]) || difference > largest)
            largest = std::isnan(a[i]) != std::isnan(b[i]) ? INFINITY : difference;
    }
    return largest;
}
} // namespace testsignals
