#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace testsignals
{
using Curve = std::function<double(double)>;

// amplitude * sin(2 pi frequency n / sampleRate), n = 0 ... length - 1.
std::vector<double> sine(double frequency, double sampleRate, std::size_t length, double amplitude = 1.0);

std::vector<double> apply(const std::vector<double>& x, const Curve& curve);

// Gaussian noise of the given RMS added to every sample, from a fixed seed.
std::vector<double> withNoise(std::vector<double> signal, double rms, std::uint64_t seed);

// Uniform values in [low, high] from a fixed seed.
std::vector<double> uniform(std::size_t length, double low, double high, std::uint64_t seed);

double largestMagnitude(const std::vector<double>& values);
double largestDifference(const std::vector<double>& a, const std::vector<double>& b);
} // namespace testsignals
