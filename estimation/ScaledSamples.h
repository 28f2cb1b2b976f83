#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

// Largest |v[i]|, starting from 0; NaN entries never raise it.
inline double peakMagnitude(const std::vector<double>& v) noexcept
{
    double peak = 0.0;
    for (const double value : v)
        if (std::abs(value) > peak)
            peak = std::abs(value);
    return peak;
}

// Read-only samples divided by a fixed scale on access. With the peak as scale this yields exactly
// what normaliseToPeak stores, without copying a long capture: fresh megabyte arrays cost more in
// page faults than the repeated divisions.
class ScaledSamples
{
public:
    explicit ScaledSamples(const std::vector<double>& values, double scale = 1.0) noexcept
        : values_(values), scale_(scale)
    {
    }

    std::size_t size() const noexcept { return values_.size(); }
    double operator[](std::size_t index) const noexcept { return values_[index] / scale_; }

    // Every scaled sample, for the stages that need them as an array.
    std::vector<double> toVector() const
    {
        std::vector<double> scaled(values_.size());
        for (std::size_t i = 0; i < scaled.size(); ++i)
            scaled[i] = values_[i] / scale_;
        return scaled;
    }

private:
    const std::vector<double>& values_;
    double scale_;
};
