// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/CloneValidation.h"

#include "analysis/CaptureAlignment.h"
#include "analysis/LinearFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace analysis
{
// Checks a clone against stretches of a recording that lie outside its fit, and words the outcome.
// One of the material functions picks sample ranges, counted from the first measured pair;
// validateClone hands them to playAligned, which delays both signals, runs the clone and collects
// the samples inside the ranges. The error-to-signal ratio of those samples becomes the figure
// that band grades and validationText prints. When no figure can be had, the gap and the material
// kind together select the explanation.
ValidationBand CloneValidation::band() const noexcept
{
    if (esr <= ValidationBands::great)
        return ValidationBand::great;
    // Both limits belong to the better band. A NaN ratio fails both comparisons and comes out as
    // poor, so ask measured() before using the band, as validationText does.
    return esr <= ValidationBands::fair ? ValidationBand::fair : ValidationBand::poor;
}

namespace
{
// v delayed by d samples (0 <= d): whole samples by moving it, the fraction exactly below 0.45
// of the rate.
std::vector<double> delayedBy(const std::vector<double>& v, double d)
{
    const double whole = std::floor(d);
    auto out = fractionalDelay(d - whole).process(v);
    const auto shift = static_cast<std::size_t>(whole);
    if (shift == 0)
        return out;
    // The whole samples become leading zeros and the resize drops as many from the end: a delay of
    // 2.25 filters by 0.25, then puts 2 zeros in front. The cap keeps a delay longer than the
    // signal from inserting more zeros than the signal has samples.
    out.insert(out.begin(), std::min(shift, out.size()), 0.0);
    out.resize(v.size());
    return out;
}
} // namespace

HeldOutMaterial markerMaterial(const ProbeLayout& layout, std::size_t probeOffset, std::size_t available)
{
    HeldOutMaterial held;
    held.material = ValidationMaterial::markers;
    for (const std::size_t start : layout.markerStart)
    {
        // The subtraction below is unsigned and would wrap for a marker that starts before the
        // recording.
        if (start < probeOffset || layout.markerLength == 0)
            continue;
        const std::size_t at = start - probeOffset;
        // A marker counts only when it is held whole: start 1000 at offset 200 with length 100
        // becomes 800 and needs 900 samples available.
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
        // With 250 samples and a window of 100, the window starts at 150 and the range is 50 to
        // 150. With 130 samples only 0 to 30 is left.
        const std::size_t length = std::min(end, measuredLength);
        held.ranges.push_back({ end - length, length });
    }
    return held;
}

HeldOutMaterial probeMaterial(const ProbeLayout& layout, std::size_t probeOffset, std::size_t available)
{
    // The first segment alone decides whether the probe has a validation section. A probe that has
    // one never falls back to its markers: if the recording misses the section, the ranges stay
    // empty and validationText can say so.
    if (layout.validation[0].length == 0)
        return markerMaterial(layout, probeOffset, available);
    HeldOutMaterial held;
    held.material = ValidationMaterial::validationSection;
    for (const auto& segment : layout.validation)
        if (segment.start >= probeOffset && segment.start - probeOffset + segment.length <= available)
            held.ranges.push_back({ segment.start - probeOffset, segment.length });
    return held;
}

PlayedMaterial playAligned(const DeviceClone& clone, const std::vector<double>& x, const std::vector<double>& y,
                           double latencyX, double latencyY, const std::vector<SampleRange>& ranges)
{
    PlayedMaterial played;
    const std::size_t available = std::min(x.size(), y.size());
    if (ranges.empty() || available == 0)
        return played;
    // Pair p of the measured window stands where alignCapture puts it: the signals delayed by
    // their latencies, p counted from the larger latency's whole samples on.
    latencyX = sanitisedLatency(latencyX);
    latencyY = sanitisedLatency(latencyY);
    // Rounding up skips the samples before the later signal has begun. With latencies 3.25 and 0
    // this is 4, so pair 0 joins x at 0.75 with y at 4.
    const auto common = static_cast<std::size_t>(std::ceil(std::max(latencyX, latencyY)));
    // Also keeps the unsigned available - common below from wrapping.
    if (common >= available)
        return played;
    const auto input = delayedBy({ x.begin(), x.begin() + static_cast<std::ptrdiff_t>(available) }, latencyX);
    const auto device = delayedBy({ y.begin(), y.begin() + static_cast<std::ptrdiff_t>(available) }, latencyY);
    std::size_t end = 0;
    // The furthest sample needed, cut to what the recording holds; a range that runs past the end
    // still contributes its first part.
    for (const auto& range : ranges)
        end = std::max(end, std::min(available - common, range.start + range.length));
    const std::vector<double> heard(input.begin() + static_cast<std::ptrdiff_t>(common),
                                    input.begin() + static_cast<std::ptrdiff_t>(common + end));
    const auto cloned = clone.play(heard);
    // Indices in heard and cloned count from pair 0, while device still carries the common offset.
    // Reading cloned at i relies on the clone returning one output sample for each input sample.
    for (const auto& range : ranges)
        for (std::size_t i = range.start; i < std::min(end, range.start + range.length); ++i)
        {
            played.x.push_back(heard[i]);
            played.device.push_back(device[common + i]);
            played.clone.push_back(cloned[i]);
        }
    return played;
}

CloneValidation validateClone(const DeviceClone& clone, const std::vector<double>& x, const std::vector<double>& y,
                              double latencyX, double latencyY, const HeldOutMaterial& material)
{
    CloneValidation validation;
    validation.material = material.material;
    // Set before the early returns, because the default gap is none and would make an empty result
    // look measured.
    validation.gap = CloneValidation::Gap::noMaterial;
    if (!(clone.sampleRate > 0.0))
        return validation;
    const auto played = playAligned(clone, x, y, latencyX, latencyY, material.ranges);
    if (played.device.empty())
        return validation;
    validation.seconds = static_cast<double>(played.device.size()) / clone.sampleRate;
    validation.esr = errorToSignalRatio(played.device, played.clone);
    // The ratio is stored even when it is not finite; the gap is what tells callers not to use it.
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
    // Zero is kept out of the scientific form: 0 prints as 0.0000 and 0.00005 as 5.0e-05.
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
    // Reached only for noMaterial, so the kind of material sought tells what the recording lacks.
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
