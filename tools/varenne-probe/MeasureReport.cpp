// SPDX-License-Identifier: GPL-3.0-or-later
#include "MeasureReport.h"

#include <cmath>

namespace varenne_cli
{
namespace
{
// Builds the JSON report of one measurement: small converters turn numbers, line lists and method
// indices into juce::var values, measureReportJson sets them as properties of a tree of
// DynamicObjects, and the finished tree is serialised as text. A number that is absent or not
// finite becomes a void var, which JUCE writes as null, because JSON has no notation for NaN or
// infinity; the key stays in the report. The marker object is the exception: it appears only for a
// probe, and its details only when a marker was found.
juce::var number(double v)
{
    return std::isfinite(v) ? juce::var(v) : juce::var();
}

juce::var number(const std::optional<double>& v)
{
    return v ? number(*v) : juce::var();
}

juce::var strings(const juce::StringArray& lines)
{
    juce::Array<juce::var> list;
    for (const auto& line : lines)
        list.add(line);
    return list;
}

juce::var methodName(int algorithmIndex)
{
    // Index 0 gives "odr"; every other index reads as "mean".
    return algorithmIndex == 0 ? "odr" : "mean";
}
} // namespace

double usedDelay(const MeasureResult& result, const PreparedMeasurement& prepared)
{
    // The parameters round their latencies, so with a marker the marker's own delay is reported
    // instead of their difference.
    if (prepared.source == LatencySource::Marker)
        return prepared.marker.delay;
    // Latencies of 12 for X and 2 for Y give a delay of 10 samples.
    return result.latencyX - result.latencyY;
}

juce::String measureReportJson(const MeasureResult& result, const PreparedMeasurement& prepared,
                               const DeviceVerdict& verdict)
{
    auto* report = new juce::DynamicObject();
    // The var takes a counted reference at once, so the object is freed on every way out; the raw
    // pointer stays usable while root lives. The marker and level objects below are held the same
    // way.
    const juce::var root(report);
    report->setProperty("latencySamples", number(usedDelay(result, prepared)));
    report->setProperty("latencyFrom", latencySourceName(prepared.source));
    report->setProperty("latencyX", number(result.latencyX));
    report->setProperty("latencyY", number(result.latencyY));
    report->setProperty("shiftSamples", static_cast<juce::int64>(prepared.shift));
    report->setProperty("probe", prepared.isProbe);
    if (prepared.isProbe)
    {
        auto* marker = new juce::DynamicObject();
        const juce::var markerVar(marker);
        marker->setProperty("found", prepared.marker.found);
        if (prepared.marker.found)
        {
            marker->setProperty("delaySamples", number(prepared.marker.delay));
            marker->setProperty("which", prepared.marker.marker == 0 ? "A" : "B");
            marker->setProperty("strength", number(prepared.marker.strength));
            marker->setProperty("inverted", prepared.marker.inverted);
            // Null here tells that the second marker was not found, as opposed to a delay of 0.
            marker->setProperty("otherMarkerDelaySamples",
                                prepared.marker.bothFound ? number(prepared.marker.otherDelay) : juce::var());
            marker->setProperty("echoStrength", number(prepared.marker.echoStrength));
            marker->setProperty("echoDelaySamples", number(prepared.marker.echoDelay));
        }
        report->setProperty("marker", markerVar);
    }
    report->setProperty("static", verdict.isStatic);
    report->setProperty("reasons", strings(verdict.reasons));
    report->setProperty("method", methodName(prepared.settings.algorithmIndex));
    report->setProperty("captureLength", result.captureLength);
    report->setProperty("reproductionErrorDb", number(verdict.reproductionErrorDb));
    report->setProperty("otherMethodErrorDb", number(verdict.otherMethodErrorDb));
    // Tests whether a choice exists, not its value, so a held index 0 is still written as "odr".
    report->setProperty("betterMethod", verdict.betterMethod ? methodName(*verdict.betterMethod) : juce::var());
    juce::Array<juce::var> covered { number(result.covered.lowest), number(result.covered.highest) };
    report->setProperty("coveredInput", covered);
    report->setProperty("hysteresis", number(verdict.hysteresis));
    report->setProperty("hysteresisAtInput", number(verdict.hysteresisAt));
    report->setProperty("levelDependence", number(verdict.levelDependence));
    juce::Array<juce::var> levels;
    for (const auto& check : verdict.levels)
    {
        auto* level = new juce::DynamicObject();
        const juce::var levelVar(level);
        level->setProperty("levelDb", number(check.levelDb));
        // A level that is not present keeps its entry with a null misfit.
        level->setProperty("misfit", check.present ? number(check.misfit) : juce::var());
        levels.add(levelVar);
    }
    report->setProperty("levels", levels);
    report->setProperty("drift", number(verdict.drift));
    report->setProperty("notes", strings(verdict.notes));
    return juce::JSON::toString(root) + "\n";
}
} // namespace varenne_cli
