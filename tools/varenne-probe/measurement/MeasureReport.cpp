// SPDX-License-Identifier: GPL-3.0-or-later
#include "measurement/MeasureReport.h"

#include "MethodNames.h"
#include "measurement/CloneReport.h"
#include "measurement/VerdictText.h"
#include "analysis/FilterDescription.h"
#include "analysis/Frequency.h"

#include <cmath>

namespace varenne_cli
{
namespace
{
// JSON has no form for NaN or infinity, so such a value becomes an empty var, which is written as
// null.
juce::var number(double v)
{
    return std::isfinite(v) ? juce::var(v) : juce::var();
}

// An empty optional gives null. A held value still goes through the overload above, so an infinite
// one ends as null too.
juce::var number(const std::optional<double>& v)
{
    return v ? number(*v) : juce::var();
}

// No lines give an empty array, not null, so a reader can loop over the result without a test.
juce::var strings(const juce::StringArray& lines)
{
    juce::Array<juce::var> list;
    for (const auto& line : lines)
        list.add(line);
    return list;
}

// The filters over the band (or on a take) as their shapes: what the clone's filters were made of.
juce::var bandObject(const MeasureResult& result, double sampleRate)
{
    const auto& filters = result.capture.filters;
    // The band must be present: filtersObject tests filters.band before both of its calls.
    const auto& band = *filters.band;
    // A DynamicObject is reference counted. The var made on the next line owns it from then on,
    // and the raw pointer serves only to set properties while that var lives. The other builders
    // here use the same pair.
    auto* over = new juce::DynamicObject();
    const juce::var overVar(over);
    auto* shape = new juce::DynamicObject();
    const juce::var shapeVar(shape);
    shape->setProperty("highPassHz", number(band.shape.highPassHz));
    shape->setProperty("lowShelfHz", number(band.shape.lowShelfHz));
    shape->setProperty("lowShelfDb", number(band.shape.lowShelfDb));
    shape->setProperty("highShelfHz", number(band.shape.highShelfHz));
    shape->setProperty("highShelfDb", number(band.shape.highShelfDb));
    shape->setProperty("delaySamples", number(band.shape.delaySamples));
    over->setProperty("before", shapeVar);
    // The array always has two entries. A corner that is not finite becomes null in its place, so
    // the other keeps its position.
    juce::Array<juce::var> corners { number(band.afterCornersHz[0]), number(band.afterCornersHz[1]) };
    over->setProperty("afterHighPassHz", corners);
    const auto described = analysis::describeFilters(filters, result.capture.compensated, sampleRate);
    over->setProperty("afterTopHz", number(described.bandAfterTopHz));
    over->setProperty("misfit", number(band.misfit));
    over->setProperty("afterLateEnergy", number(band.lateEnergy));
    // The String constructor for plain char pointers expects ASCII, so UTF-8 text has to go
    // through fromUTF8.
    over->setProperty("text", juce::String::fromUTF8(described.bandText().c_str()));
    return overVar;
}

// The object takes one of three forms: a take with its finding, a tone whose filters were not
// estimated, or a tone with the filters before and after the curve. The properties estimated,
// compensated and material are in all three.
juce::var filtersObject(const MeasureResult& result, double sampleRate)
{
    const auto& filters = result.capture.filters;
    auto* object = new juce::DynamicObject();
    const juce::var root(object);
    object->setProperty("estimated", filters.estimated);
    object->setProperty("compensated", filters.compensate);
    // A take is no steady tone: its filters are sought on the take itself, and the finding says
    // what it told.
    object->setProperty("material", filters.onTake ? "take" : "tone");
    // This branch comes before the test of estimated, so a take's finding is written even when no
    // filters were estimated. It returns early because everything further down is reckoned from a
    // steady tone's frequency.
    if (filters.onTake)
    {
        const auto described = analysis::describeFilters(filters, result.capture.compensated, sampleRate);
        object->setProperty("finding", juce::String::fromUTF8(described.takeText().c_str()));
        if (filters.band)
            object->setProperty("band", bandObject(result, sampleRate));
        object->setProperty("returnHoldsDc", filters.returnHoldsDc);
        object->setProperty("placedAtZero", result.fits.fit.placedAtZero);
        return root;
    }
    // The remaining properties are then left out altogether, not written as null.
    if (!filters.estimated)
        return root;
    const double toneHz = analysis::hertzOf(filters.tone.omega, sampleRate);
    object->setProperty("toneHz", number(toneHz));
    object->setProperty("explained", filters.explained);
    object->setProperty("phaseMisfit", number(filters.phaseMisfit));

    auto* before = new juce::DynamicObject();
    const juce::var beforeVar(before);
    before->setProperty("phaseAtTone", number(filters.beforePhase));
    // Without the probe's markers a filter before the curve is a delay like any other.
    const bool toldFromDelay = filters.delayBasis == analysis::DelayBasis::marker;
    before->setProperty("toldFromDelay", toldFromDelay);
    // A phase of zero or less shows no high-pass before the curve. The corner and the gain are
    // then null, while phaseAtTone above is written in any case.
    const bool beforeFound = toldFromDelay && filters.beforePhase > 0.0;
    // A first-order high-pass leads by atan(corner / tone) at the tone, so the corner is the tone
    // times the tangent of the phase: 100 Hz and 0.1 rad give about 10.03 Hz.
    before->setProperty("cornerHz", beforeFound ? number(toneHz * std::tan(filters.beforePhase)) : juce::var());
    // Its gain follows from its phase for a first-order high-pass only.
    before->setProperty("gainAtToneIfFirstOrder", beforeFound ? number(filters.beforeGain()) : juce::var());
    object->setProperty("before", beforeVar);

    auto* after = new juce::DynamicObject();
    const juce::var afterVar(after);
    after->setProperty("cornerHz", number(analysis::hertzOf(filters.after.b, sampleRate)));
    // The lower corner comes first. The entries have no names, so readers depend on this order.
    juce::Array<juce::var> corners { number(analysis::hertzOf(filters.after.lowerCorner(), sampleRate)),
                                     number(analysis::hertzOf(filters.after.upperCorner(), sampleRate)) };
    after->setProperty("sectionCornersHz", corners);
    after->setProperty("resonant", filters.after.resonant());
    juce::Array<juce::var> harmonics;
    for (const auto& h : filters.harmonics)
    {
        auto* harmonic = new juce::DynamicObject();
        const juce::var harmonicVar(harmonic);
        harmonic->setProperty("harmonic", h.harmonic);
        // The frequency is reckoned from the tone, not stored with the harmonic: the third
        // harmonic of a 100 Hz tone is written as 300.
        harmonic->setProperty("hz", number(toneHz * h.harmonic));
        harmonic->setProperty("phase", number(h.phaseAfter));
        harmonic->setProperty("gain", number(h.gainAfter));
        harmonics.add(harmonicVar);
    }
    after->setProperty("harmonics", harmonics);
    object->setProperty("after", afterVar);
    if (filters.band)
        object->setProperty("band", bandObject(result, sampleRate));
    object->setProperty("returnHoldsDc", filters.returnHoldsDc);
    object->setProperty("placedAtZero", result.fits.fit.placedAtZero);
    return root;
}

// Full scale is a peak of 1.0: 1.0 gives 0 dB and 0.5 about -6.02 dB. Zero has no logarithm, so a
// silent channel gives null.
juce::var dbfs(double peak)
{
    return peak > 0.0 ? number(20.0 * std::log10(peak)) : juce::var();
}

juce::var peaksObject(const analysis::PreparedCapture& capture)
{
    auto* object = new juce::DynamicObject();
    const juce::var root(object);
    object->setProperty("xPeakDbfs", dbfs(capture.peakX));
    object->setProperty("yPeakDbfs", dbfs(capture.returnedPeakY));
    return root;
}

// A validation that is absent and one that measured nothing look the same in the report: both give
// an empty var, written as null.
juce::var validationObject(const std::optional<analysis::CloneValidation>& validation)
{
    if (!validation || !validation->measured())
        return {};
    auto* object = new juce::DynamicObject();
    const juce::var root(object);
    object->setProperty("esr", number(validation->esr));
    object->setProperty("seconds", number(validation->seconds));
    object->setProperty("material", analysis::materialName(validation->material));
    object->setProperty("band", analysis::bandName(validation->band()));
    return root;
}
} // namespace

// Outside the marker case a shift of 5000 with latencyX 0.25 and latencyY 0 gives 5000.25. A shift
// of -3 with latencyY 0.5 gives -3.5, so a negative result means that X lags Y.
double usedDelay(const MeasureResult& result, const PreparedMeasurement& prepared)
{
    const auto& alignment = prepared.alignment;
    // The marker's delay is returned as it was found, without the rounding to 0.01 sample that the
    // latencies in the result have gone through.
    if (alignment.source == analysis::LatencySource::Marker)
        return alignment.marker.delay;
    // A delay found or given beyond the latencies' range was taken out by moving Y its whole
    // samples, the fraction left to the latencies: both are the delay.
    return static_cast<double>(alignment.shift) + result.latencyX - result.latencyY;
}

// The result, verdict and clone must come from the same measurement, as nothing here compares
// them. The function only builds the text and writes no file.
juce::String measureReportJson(const MeasureResult& result, const PreparedMeasurement& prepared,
                               const analysis::DeviceVerdict& verdict, const analysis::DeviceClone& clone)
{
    const auto& alignment = prepared.alignment;
    const auto& found = alignment.marker;
    auto* report = new juce::DynamicObject();
    const juce::var root(report);
    report->setProperty("latencySamples", number(usedDelay(result, prepared)));
    report->setProperty("latencyFrom", latencySourceName(alignment.source));
    report->setProperty("latencyX", number(result.latencyX));
    report->setProperty("latencyY", number(result.latencyY));
    // A var can be made from several number types, so the cast settles which one holds the shift.
    report->setProperty("shiftSamples", static_cast<juce::int64>(alignment.shift));
    report->setProperty("probe", alignment.probe.has_value());
    // Without a probe the marker property is missing. With a probe whose marker was not found, it
    // holds found as false and nothing else.
    if (alignment.probe)
    {
        auto* marker = new juce::DynamicObject();
        const juce::var markerVar(marker);
        marker->setProperty("found", found.found);
        if (found.found)
        {
            marker->setProperty("delaySamples", number(found.delay));
            marker->setProperty("which", found.marker == 0 ? "A" : "B");
            marker->setProperty("strength", number(found.strength));
            marker->setProperty("inverted", found.inverted);
            // The other marker's delay means something only when both were found, so otherwise it
            // is null.
            marker->setProperty("otherMarkerDelaySamples", found.bothFound ? number(found.otherDelay) : juce::var());
            marker->setProperty("echoStrength", number(found.echoStrength));
            marker->setProperty("echoDelaySamples", number(found.echoDelay));
        }
        report->setProperty("marker", markerVar);
    }
    report->setProperty("probeLevelDbfs", number(prepared.alignment.levelDbfs));
    report->setProperty("static", verdict.isStatic);
    report->setProperty("reasons", strings(describeReasons(verdict)));
    report->setProperty("recordingLimits", strings(describeRecordingLimits(verdict)));
    report->setProperty("noiseRms", number(verdict.noiseRms));
    // measureTake stores the method it kept back into these settings. With automaticMethod the
    // name is therefore that of the curve written, and a caller that runs fitRecording itself has
    // to store it too.
    report->setProperty("method", methodOptionName(prepared.settings.method));
    report->setProperty("captureLength", result.captureLength);
    report->setProperty("reproductionErrorDb", number(verdict.reproductionErrorDb));
    report->setProperty("curveOnlyErrorDb", number(result.curveOnlyErrorDb));
    report->setProperty("otherMethodErrorDb", number(verdict.otherMethodErrorDb));
    // The test is whether the optional holds a method, not which one, since a method whose enum
    // value is zero is still an answer.
    report->setProperty("betterMethod",
                        verdict.betterMethod ? juce::var(methodOptionName(*verdict.betterMethod)) : juce::var());
    juce::Array<juce::var> covered { number(result.covered.lowest), number(result.covered.highest) };
    report->setProperty("coveredInput", covered);
    report->setProperty("hysteresis", number(verdict.hysteresis));
    report->setProperty("hysteresisAtInput", number(verdict.hysteresisAt));
    report->setProperty("levelDependence", number(verdict.levelDependence));
    juce::Array<juce::var> levels;
    // Each check gets an entry. A level that was not present keeps its levelDb and has a null
    // misfit, so a reader can tell it from one that was measured.
    for (const auto& check : verdict.levels)
    {
        auto* level = new juce::DynamicObject();
        const juce::var levelVar(level);
        level->setProperty("levelDb", number(check.levelDb));
        level->setProperty("misfit", check.present ? number(check.misfit) : juce::var());
        levels.add(levelVar);
    }
    report->setProperty("levels", levels);
    report->setProperty("drift", number(verdict.drift));
    report->setProperty("noiseMarginDb", number(verdict.noiseMarginDb));
    // The rate turns the filters' angular frequencies into hertz, so it has to be that of the
    // prepared recording they were found on.
    report->setProperty("filters", filtersObject(result, prepared.recording.sampleRate));
    report->setProperty("notes", strings(describeNotes(verdict)));
    report->setProperty("peaks", peaksObject(result.capture));
    report->setProperty("clone", cloneJson(clone));
    report->setProperty("validation", validationObject(verdict.validation));
    // The root var holds the whole tree and frees it on return. The added newline ends the text as
    // a complete line.
    return juce::JSON::toString(root) + "\n";
}
} // namespace varenne_cli
