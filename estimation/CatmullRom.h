#pragma once

// The Catmull-Rom cubic through p1 (at 0) and p2 (at 1), with p0 and p3 as the neighbours
// before and after, evaluated at f in [0, 1]. Every fractional delay and half-step resampling
// of the plug-in and the tool interpolates with this one formula, so that they agree bit for bit.
inline double catmullRom(double p0, double p1, double p2, double p3, double f) noexcept
{
    return 0.5 * (2.0 * p1 + (p2 - p0) * f + (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3) * f * f +
                  (3.0 * p1 - p0 - 3.0 * p2 + p3) * f * f * f);
}
