#pragma once

#include <cmath>

// An unevaluated sum hi + lo carrying about twice the precision of a double. Used where long
// running sums of terms that cancel must still agree with a direct evaluation to rounding level.
struct DoubleDouble
{
    double hi = 0.0;
    double lo = 0.0;

    static DoubleDouble exactSum(double a, double b) noexcept
    {
        const double sum = a + b;
        const double bPart = sum - a;
        const double error = (a - (sum - bPart)) + (b - bPart);
        return { sum, error };
    }

    static DoubleDouble exactProduct(double a, double b) noexcept
    {
        const double product = a * b;
        return { product, std::fma(a, b, -product) };
    }

    DoubleDouble& operator+=(const DoubleDouble& other) noexcept
    {
        const DoubleDouble leading = exactSum(hi, other.hi);
        const double tail = leading.lo + lo + other.lo;
        const double sum = leading.hi + tail;
        lo = tail - (sum - leading.hi);
        hi = sum;
        return *this;
    }

    // Adding a plain double needs no second tail term.
    DoubleDouble& operator+=(double other) noexcept
    {
        const DoubleDouble leading = exactSum(hi, other);
        const double tail = leading.lo + lo;
        hi = leading.hi + tail;
        lo = tail - (hi - leading.hi);
        return *this;
    }

    DoubleDouble& operator-=(double other) noexcept { return *this += -other; }

    DoubleDouble& operator-=(const DoubleDouble& other) noexcept
    {
        return *this += DoubleDouble { -other.hi, -other.lo };
    }

    DoubleDouble timesDouble(double factor) const noexcept
    {
        DoubleDouble product = exactProduct(hi, factor);
        product += DoubleDouble { lo * factor, 0.0 };
        return product;
    }

    double value() const noexcept { return hi + lo; }
};
