// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/CloneValidation.h"

#include "analysis/CaptureAlignment.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace analysis
{
ValidationBand CloneValidation::band() const noexcept
{
    if (esr <= ValidationBands::great)
        return ValidationBand::great;
    return esr <= ValidationBands::fair ? ValidationBand::fair : ValidationBand::poor;
}

HeldOutMaterial markerMaterial(const ProbeLayout& layout, std::size_t probeOffset, std::size_t available)
{
    HeldOutMaterial held;
    held.material = ValidationMaterial::markers;
    for (const std::size_t start : layout.markerStart)
    {
        if (start < probeOffset || layout.markerLength == 0)
            continue;
        const std::size_t at = start - probeOffset;
        if (at + layout.markerLength <= available)
            held.ranges.push_back({ at, layout.markerLength });
    }
    return held;
}

HeldOutMaterial takeMaterial(std::size_t available, std::size_t measuredLength)
{
    HeldOutMaterial held;
    held.material = ValidationMaterial::heldOutTake;
    if (available > measuredLength)
    {
        const std::size_t end = available - measuredLength;
        const std::size_t length = std::min(end, measuredLength);
        held.ranges.push_back({ end - length, length });
    }
    return held;
}

HeldOutMaterial sectionMaterial(SampleRange section)
{
    HeldOutMaterial held;
    held.material = ValidationMaterial::validationSection;
    if (section.length > 0)
        held.ranges.push_back(section);
    return held;
}

PlayedMaterial playAligned(const DeviceClone& clone, const std::vector<double>& x, const std::vector<double>& y,
                           double latencyX, double latencyY, const std::vector<SampleRange>& ranges)
{
    PlayedMaterial played;
    const std::size_t available = std::min(x.size(), y.size());
    if (ranges.empty() || available == 0)
        return played;
    // Aligned over the whole recording, pair p is the pair the measured window numbers p: the
    // same latencies, the same interpolation.
    const auto aligned = alignCapture(x, y, static_cast<int>(std::min<std::size_t>(available, 1u << 30)), latencyX,
                                      latencyY);
    if (!aligned)
        return played;
    std::size_t end = 0;
    for (const auto& range : ranges)
        end = std::max(end, std::min(aligned->x.size(), range.start + range.length));
    const std::vector<double> input(aligned->x.begin(), aligned->x.begin() + static_cast<std::ptrdiff_t>(end));
    const auto cloned = clone.play(input);
    for (const auto& range : ranges)
        for (std::size_t i = range.start; i < std::min(end, range.start + range.length); ++i)
        {
            played.x.push_back(input[i]);
            played.device.push_back(aligned->y[i]);
            played.clone.push_back(cloned[i]);
        }
    return played;
}

CloneValidation validateClone(const DeviceClone& clone, const std::vector<double>& x, const std::vector<double>& y,
                              double latencyX, double latencyY, const HeldOutMaterial& material)
{
    CloneValidation validation;
    validation.material = material.material;
    validation.gap = CloneValidation::Gap::noMaterial;
    if (!(clone.sampleRate > 0.0))
        return validation;
    const auto played = playAligned(clone, x, y, latencyX, latencyY, material.ranges);
    if (played.device.empty())
        return validation;
    validation.seconds = static_cast<double>(played.device.size()) / clone.sampleRate;
    validation.esr = errorToSignalRatio(played.device, played.clone);
    validation.gap = std::isfinite(validation.esr) ? CloneValidation::Gap::none : CloneValidation::Gap::silentMaterial;
    return validation;
}

const char* materialName(ValidationMaterial material)
{
    switch (material)
    {
    case ValidationMaterial::markers:
        return "markers";
    case ValidationMaterial::heldOutTake:
        return "held-out take";
    case ValidationMaterial::validationSection:
        return "validation section";
    }
    return "";
}

const char* bandName(ValidationBand band)
{
    switch (band)
    {
    case ValidationBand::great:
        return "great";
    case ValidationBand::fair:
        return "fair";
    case ValidationBand::poor:
        return "poor";
    }
    return "";
}

std::string esrText(double esr)
{
    char text[32];
    if (esr > 0.0 && esr < 1e-4)
        std::snprintf(text, sizeof text, "%.1e", esr);
    else
        std::snprintf(text, sizeof text, "%.4f", esr);
    return text;
}

std::string validationText(const CloneValidation& validation)
{
    if (validation.measured())
    {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", validation.seconds);
        return "ESR " + esrText(validation.esr) + " on " + seconds + " s the curve was not fitted on: " +
               bandName(validation.band());
    }
    if (validation.gap == CloneValidation::Gap::silentMaterial)
        return std::string("none: the device's return is silent over the ") + materialName(validation.material) +
               " the curve was not fitted on";
    switch (validation.material)
    {
    case ValidationMaterial::markers:
        return "none: the return does not hold the probe's markers";
    case ValidationMaterial::heldOutTake:
        return "none: the take has no stretch outside the measured window";
    case ValidationMaterial::validationSection:
        return "none: the recording does not hold its validation section";
    }
    return "none";
}
} // namespace analysis
