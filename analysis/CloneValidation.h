// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/DeviceClone.h"
#include "analysis/Probe.h"

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

// A measurement proves itself on material its curve was not fitted on: the clone (the curve
// between the filters found) plays that material's X, and its output is compared with the
// device's Y there by their error-to-signal ratio.
namespace analysis
{
enum class ValidationMaterial
{
    markers,          // the probe's markers A and B in its return
    heldOutTake,      // the stretch of a take just before its measured window
    validationSection // a section of the recording set aside for it
};

enum class ValidationBand
{
    great,
    fair,
    poor
};

// The bands' upper ESRs; what a clone reaching `fair` only fails to be is called not static
// (VerdictLimits::validationEsr).
struct ValidationBands
{
    static constexpr double great = 0.01;
    static constexpr double fair = 0.1;
};

// Samples [start, start + length) of a recording, counted as the measured pairs count them.
struct SampleRange
{
    std::size_t start = 0;
    std::size_t length = 0;
};

// Where the held-out material lies; no ranges when the recording holds none.
struct HeldOutMaterial
{
    ValidationMaterial material = ValidationMaterial::heldOutTake;
    std::vector<SampleRange> ranges;
};

struct CloneValidation
{
    enum class Gap
    {
        none,
        noMaterial,    // the recording holds nothing outside the measured window
        silentMaterial // the device's return is silent (or not a number) over it
    };
    ValidationMaterial material = ValidationMaterial::heldOutTake;
    Gap gap = Gap::none;
    double esr = std::numeric_limits<double>::quiet_NaN();
    double seconds = 0.0; // of material compared

    bool measured() const noexcept { return gap == Gap::none; }
    ValidationBand band() const noexcept;
};

// Both probe markers, where a recording of `available` samples whose sample 0 is the probe's
// sample `probeOffset` holds them.
HeldOutMaterial markerMaterial(const ProbeLayout& layout, std::size_t probeOffset, std::size_t available);
// The stretch just before a take's measured window (its newest `measuredLength` samples), as
// long as the recording holds, up to the window's length.
HeldOutMaterial takeMaterial(std::size_t available, std::size_t measuredLength);
// What a probe's return holds for validation: its held-out noise where the probe has it (both
// levels, as far as the recording holds them), its markers otherwise. Sample 0 of the recording
// is the probe's sample `probeOffset`.
HeldOutMaterial probeMaterial(const ProbeLayout& layout, std::size_t probeOffset, std::size_t available);

// X, the device's Y and the clone's output over some ranges of a recording, aligned as the
// measured pairs were (see validateClone), one range after another. The latencies' fractions
// are exact delays here (interpolating between samples would dull the top octave the filters
// were measured to reproduce).
struct PlayedMaterial
{
    std::vector<double> x;
    std::vector<double> device;
    std::vector<double> clone;
};
PlayedMaterial playAligned(const DeviceClone& clone, const std::vector<double>& x, const std::vector<double>& y,
                           double latencyX, double latencyY, const std::vector<SampleRange>& ranges);

// Plays the material's X through the clone and compares it with its Y. x and y are the recording
// the measured pairs were taken from, in its units, aligned by the same latencies the pairs were;
// the clone plays everything before the material too, so its filters are settled where it is
// compared.
CloneValidation validateClone(const DeviceClone& clone, const std::vector<double>& x, const std::vector<double>& y,
                              double latencyX, double latencyY, const HeldOutMaterial& material);

const char* materialName(ValidationMaterial material);
const char* bandName(ValidationBand band);
// The ESR with 4 decimals, or in scientific notation (two digits) below 0.0001 where 4 decimals
// would read 0.0000.
std::string esrText(double esr);
// "ESR 0.0004 on 1.6 s the curve was not fitted on: great", or why there is no such figure.
std::string validationText(const CloneValidation& validation);
} // namespace analysis
