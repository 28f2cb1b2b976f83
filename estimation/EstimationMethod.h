#pragma once

#include <cstdint>

// How a curve is estimated from the capture. The values are stored: keep them.
enum class EstimationMethod : std::uint8_t
{
    Mean = 0,
    Odr = 7,
};

// As the Capture Algorithm parameter shows it: "ODR", "Mean".
constexpr const char* methodDisplayName(EstimationMethod method) noexcept
{
    return method == EstimationMethod::Odr ? "ODR" : "Mean";
}

// The method a measurement is compared against.
constexpr EstimationMethod otherMethod(EstimationMethod method) noexcept
{
    return method == EstimationMethod::Odr ? EstimationMethod::Mean : EstimationMethod::Odr;
}
