// SPDX-License-Identifier: GPL-3.0-or-later
#include "measurement/MeasurePicture.h"

#include "measurement/MeasureReport.h"
#include "MethodNames.h"
#include "measurement/VerdictText.h"
#include "analysis/CloneValidation.h"
#include "analysis/FilterDescription.h"
#include "analysis/Frequency.h"

#include <algorithm>
#include <cmath>

namespace varenne_cli
{
namespace
{
// Gathers a measurement's results into a PictureContent and renders that as a PNG.
// measurePicture() first sets the title, the table and the pairs, then plays the clone beside the
// device's return and compares their harmonics. The figures are added only when that comparison
// has measured something; otherwise the picture ends with the curve and its pairs. The helpers
// ahead of it each turn one result into text or points, and all of them read the measurement
// without changing it.
juce::String decibels(double db)
{
    // Rounded to tenths before it is formatted: -42.37 becomes -42.4.
    return tickText(std::round(db * 10.0) / 10.0) + " dB";
}

// The pairs in the units of the curve the file holds: the fitted curve, moved and scaled when
// it was placed at f(0) = 0 (table = gain * fitted + offset), and the pairs with it.
ScatterPoints pairsOf(const MeasureResult& result)
{
    // The pairs stay as captured when the fitted curve is empty, is flat or has another size than
    // the table, since no scale can be read from it then.
    double gain = 1.0;
    double offset = 0.0;
    const auto fitted = result.fits.fit.inPairUnits();
    if (fitted.size() == result.table().size() && !fitted.empty())
    {
        // Two nodes fix the line from fitted to table; the lowest and highest are used because
        // they divide by the largest difference. With fitted values -0.5 and 0.5 and table values
        // -0.8 and 1.2 there, gain = 2.0 / 1.0 = 2 and offset = -0.8 - 2 * -0.5 = 0.2.
        const auto [low, high] = std::minmax_element(fitted.begin(), fitted.end());
        const auto i = static_cast<size_t>(low - fitted.begin());
        const auto j = static_cast<size_t>(high - fitted.begin());
        // Equal extremes would make the division below one by zero.
        if (fitted[j] > fitted[i])
        {
            gain = (result.table()[j] - result.table()[i]) / (fitted[j] - fitted[i]);
            offset = result.table()[i] - gain * fitted[i];
        }
    }
    // The shorter channel sets the count, so no index runs past either.
    ScatterPoints pairs(std::min(result.capture.x.size(), result.capture.y.size()));
    // Only Y is mapped, the curve's input being unchanged: with gain 2 and offset 0.2, a Y of 0.3
    // is drawn at 0.8.
    for (size_t k = 0; k < pairs.size(); ++k)
        pairs[k] = { result.capture.x[k], gain * result.capture.y[k] + offset };
    return pairs;
}

juce::String delayFigure(const MeasureResult& result, const PreparedMeasurement& prepared)
{
    // The sign tells who is late: 3.25 reads as Y lagging X by 3.25 samples, -3.25 as X lagging Y.
    // Below 0.005 the two decimals would show 0.00, so that counts as aligned.
    const double delay = usedDelay(result, prepared);
    juce::String text = "Delay: ";
    if (std::abs(delay) < 0.005)
        text << "X and Y aligned";
    else
        text << (delay > 0.0 ? "Y lags X by " : "X lags Y by ") << juce::String(std::abs(delay), 2) << " samples";
    // Options leaves the switch for the shared ending below. With no default, a compiler can point
    // out a source added later.
    switch (prepared.alignment.source)
    {
    case analysis::LatencySource::Marker:
        return text + ", from the probe's marker";
    case analysis::LatencySource::Correlation:
        return text + ", detected";
    case analysis::LatencySource::Options:
        break;
    }
    return text + ", as given";
}

// The placement at f(0) = 0 is mentioned only with findings that describe filters: over the band,
// on the take, and high-passes.
juce::String filtersFigure(const MeasureResult& result, double sampleRate)
{
    using Finding = analysis::FilterDescription::Finding;
    const auto filters = analysis::describeFilters(result.capture.filters, result.capture.compensated, sampleRate);
    switch (filters.finding)
    {
    case Finding::notEstimated:
        return "Filters: not estimated";
    case Finding::notExplained:
        return "Filters: not compensated, the return's harmonics turn as no filtering around a curve turns them";
    case Finding::none:
        return "Filters: none found around the curve";
    case Finding::delayOnly:
        return "Filters: none besides a delay";
    case Finding::overTheBand:
        return "Filters over the band, " + juce::String::fromUTF8(filters.bandText().c_str()) +
               (filters.compensated ? ", compensated" : "") +
               (result.fits.fit.placedAtZero ? "; the curve placed at f(0) = 0" : "");
    case Finding::onTheTake:
        return "Filters " + juce::String::fromUTF8(filters.takeText().c_str()) +
               (filters.compensated ? ", compensated" : "") +
               (result.fits.fit.placedAtZero ? "; the curve placed at f(0) = 0" : "");
    case Finding::takeShowsNone:
    case Finding::takeUnexplained:
    case Finding::takeTooShort:
    case Finding::takeTooLittleLowEnd:
        return "Filters: " + juce::String::fromUTF8(filters.takeText().c_str());
    // High-passes are worded after the switch and read as compensated without a test, while the
    // band and take findings ask filters.compensated first.
    case Finding::highPasses:
        break;
    }
    return "Filters: " + juce::String::fromUTF8(filters.highPassText().c_str()) + ", compensated" +
           (result.fits.fit.placedAtZero ? "; the curve placed at f(0) = 0" : "");
}
analysis::HarmonicComparison harmonicsOfClone(const MeasureResult& result, const PreparedMeasurement& prepared,
                                              const analysis::DeviceClone& clone)
{
    const auto& recording = prepared.recording;
    // The measured part is the last captureLength samples that both channels hold, a negative
    // length counting as 0. With 200000 samples and a capture of 65536, the range starts at
    // 134464.
    const std::size_t available = std::min(recording.x.size(), recording.y.size());
    const auto length = std::min(available, static_cast<std::size_t>(std::max(0, result.captureLength)));
    if (length == 0)
        return {};
    const auto played = analysis::playAligned(clone, recording.x, recording.y, result.latencyX, result.latencyY,
                                              { { available - length, length } });
    return analysis::compareOutputs(played.x, played.device, played.clone);
}
} // namespace

PictureContent measurePicture(const MeasureResult& result, const PreparedMeasurement& prepared,
                              const analysis::DeviceVerdict& verdict, const analysis::DeviceClone& clone,
                              const juce::String& curveName)
{
    const auto& settings = prepared.settings;
    const double sampleRate = prepared.recording.sampleRate;
    PictureContent content;
    content.title.add(curveName);
    content.title.add(methodDisplayName(settings.method));
    // Whole division: 65536 samples read as 64k.
    content.title.add("capture " + juce::String(result.captureLength / 1024) + "k");
    content.title.add("smoothing " + juce::String(settings.smoothing));
    if (const auto level = prepared.alignment.levelDbfs)
        content.title.add("probe at " + juce::String(*level, 1) + " dBFS");

    content.table = result.table();
    content.pairs = pairsOf(result);
    // An empty hysteresis is ruled out before it is dereferenced; a value exactly at the limit
    // does not count as a difference.
    content.branchesDiffer = verdict.hysteresis && *verdict.hysteresis > analysis::VerdictLimits::hysteresis;
    // The logarithm of 0 is minus infinity, so a silent X leaves this field at its default. A peak
    // of 0.5 gives about -6.0 dBFS.
    if (result.capture.peakX > 0.0)
        content.peakXDbfs = 20.0 * std::log10(result.capture.peakX);
    content.covered = result.covered;

    // The device's return against its clone's on the input it was measured from, the clone
    // playing the recording up to there so that its filters have settled.
    content.harmonics = harmonicsOfClone(result, prepared, clone);
    if (!content.harmonics.measured)
        return content;
    if (sampleRate > 0.0)
        content.toneHz = analysis::hertzOf(content.harmonics.tone.omega, sampleRate);
    content.figures.add("Device " + verdictText(verdict));
    auto error = "Reproduction error " + decibels(result.fits.reproductionErrorDb);
    // With compensation the first error is that of curve and filters together, so the curve's own
    // is set beside it.
    if (result.capture.filters.compensate)
        error << " with the filters found, " << decibels(result.curveOnlyErrorDb) << " with the curve alone";
    content.figures.add(error);
    if (verdict.validation)
        content.figures.add("Validation: " + juce::String(analysis::validationText(*verdict.validation)));
    content.figures.add(delayFigure(result, prepared));
    content.figures.add(filtersFigure(result, sampleRate));
    // Relies on the verdict holding otherMethodErrorDb whenever it holds betterMethod: it is
    // dereferenced without a check.
    if (verdict.betterMethod)
        content.figures.add(juce::String(methodDisplayName(*verdict.betterMethod)) +
                            " reproduces it better: " + decibels(*verdict.otherMethodErrorDb) + " (--method " +
                            methodOptionName(*verdict.betterMethod) + ")");
    return content;
}

juce::MemoryBlock measurePicturePng(const MeasureResult& result, const PreparedMeasurement& prepared,
                                    const analysis::DeviceVerdict& verdict, const analysis::DeviceClone& clone,
                                    const juce::String& curveName, const std::optional<std::pair<int, int>>& size)
{
    const auto picture = measurePicture(result, prepared, verdict, clone, curveName);
    // The default size depends on the picture's content, so the picture is built first. value_or()
    // evaluates its argument even when a size was given.
    const auto [width, height] = size.value_or(defaultPictureSize(picture));
    return encodePng(renderPicture(picture, width, height));
}
} // namespace varenne_cli
