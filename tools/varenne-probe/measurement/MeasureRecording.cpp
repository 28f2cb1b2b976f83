// SPDX-License-Identifier: GPL-3.0-or-later
#include "measurement/MeasureRecording.h"

#include "CliError.h"
#include "CommandLineText.h"
#include "estimation/CaptureLimits.h"
#include "presets/ArtistSettings.h"
#include "presets/PresetCodec.h"

#include <algorithm>
#include <cmath>

namespace varenne_cli
{
namespace
{
// The latency as the plug-in's parameter holds it: steps of 0.01 sample.
double asLatencyParameter(double latency)
{
    // std::max(0.0, v) also turns -0.0 (a residual a hair under zero) into 0.0.
    return std::min(std::max(0.0, std::round(latency * 100.0) / 100.0), static_cast<double>(kMaxLatencySamples));
}

// Only the two silent cases use the length. For silentY with a captureLength of 1000 the text says
// that Y is silent in the newest 1000 samples. prepareRecording hands the text to fail.
juce::String preparationFailure(analysis::PreparationProblem problem, int captureLength)
{
    switch (problem)
    {
    case analysis::PreparationProblem::noPairs:
        return "the latencies leave no sample pairs to measure";
    case analysis::PreparationProblem::silentX:
    case analysis::PreparationProblem::silentY:
        return juce::String("no estimate: ") + (problem == analysis::PreparationProblem::silentX ? "X" : "Y") +
               " is silent in the newest " + juce::String(captureLength) +
               " samples, so the curve would stay unchanged";
    // A capture can be refused while no problem is named. The general sentence after the switch
    // then still gives the user a reason.
    case analysis::PreparationProblem::none:
        break;
    }
    return "no estimate: the capture holds no usable pairs";
}

// What the latencies rest on, which decides what a phase left at the tone's harmonics is.
analysis::DelayBasis delayBasisOf(const MeasureSettings& settings)
{
    // The marker is tested first, so it decides the basis even when delayFound or autoLatency is
    // set as well.
    if (settings.delayFromMarker)
        return analysis::DelayBasis::marker;
    return settings.delayFound || settings.autoLatency ? analysis::DelayBasis::estimated : analysis::DelayBasis::given;
}
} // namespace

// The index must be 0 to 3. A StringArray gives an empty string outside that range, which would
// leave a gap in the message about a recording that is too short.
juce::String captureLengthName(int index)
{
    return juce::StringArray { "16k", "32k", "64k", "128k" }[index];
}

MeasureResult prepareRecording(const audio_files::Recording& recording, const MeasureSettings& settings,
                               const analysis::ProbeAlignment* alignment)
{
    MeasureResult result;
    result.captureLength = captureLengthSamples[static_cast<size_t>(settings.lengthIndex)];
    // A pair needs both channels, so the shorter one counts: 50000 samples of X and 40000 of Y
    // make 40000 available. A recording of exactly the capture length passes.
    const auto available = static_cast<juce::int64>(std::min(recording.x.size(), recording.y.size()));
    if (available < result.captureLength)
        fail("the recording is too short: capture length " + captureLengthName(settings.lengthIndex) + " needs " +
             juce::String(result.captureLength) + " samples, the recording has " + juce::String(available));

    // The probe's marker or the search over the take gave the delay already.
    if (!settings.delayFromMarker && !settings.delayFound)
        result.detectedDelay = analysis::estimateDelay(recording.x, recording.y, static_cast<int>(kMaxLatencySamples));
    double latencyX = settings.latencyX;
    double latencyY = settings.latencyY;
    // The signed delay is split into two latencies that are never negative. A delay of 12.34 gives
    // X 12.34 and Y 0, one of -3 gives X 0 and Y 3. Without autoLatency the settings' latencies
    // stand, and the detected delay is only kept in the result.
    if (settings.autoLatency)
    {
        if (!result.detectedDelay.found)
            fail("cannot detect a delay: X or Y is silent");
        latencyX = std::max(0.0, result.detectedDelay.delay);
        latencyY = std::max(0.0, -result.detectedDelay.delay);
    }
    // Rounding comes before the band section and the preparation, so both work with the values the
    // result reports: 12.346 is measured and reported as 12.35.
    result.latencyX = asLatencyParameter(latencyX);
    result.latencyY = asLatencyParameter(latencyY);

    // As the plug-in's freeze with Compensate Filters on: the filters found are taken out.
    analysis::PreparationSettings preparation;
    preparation.length = result.captureLength;
    preparation.latencyX = result.latencyX;
    preparation.latencyY = result.latencyY;
    preparation.compensateFilters = true;
    preparation.delayBasis = delayBasisOf(settings);
    preparation.sampleRate = recording.sampleRate;
    std::optional<analysis::BandSection> band;
    if (alignment && alignment->probe)
        band = analysis::bandSectionOf(*alignment->probe, recording.x, recording.y, alignment->probeOffset,
                                       result.latencyX, result.latencyY);
    auto capture = analysis::prepareCapture(recording.x, recording.y, preparation, band ? &*band : nullptr);
    // The reason is looked up only after a failure, from the same recording and settings. The code
    // below reads *capture, so it relies on fail not returning.
    if (!capture)
        fail(preparationFailure(analysis::preparationProblem(recording.x, recording.y, preparation),
                                result.captureLength));
    result.capture = std::move(*capture);
    // Read from result.capture, because the local capture has just been moved from.
    result.covered = analysis::coveredInputRange(result.capture.x);
    return result;
}

// Expects a result whose capture prepareRecording has filled, and adds the fits, artist, preset
// data and curve error to it.
void fitRecording(MeasureResult& result, const MeasureSettings& settings, bool automaticMethod)
{
    auto fit = analysis::fitCurve(result.capture, settings.method, settings.smoothing);
    if (!fit)
        fail("no estimate: the capture holds no usable pairs");
    // With automaticMethod this may keep the other method's curve. The preset and the curve error
    // below read table(), so they must come after it.
    result.fits = analysis::compareMethods(result.capture, std::move(*fit), automaticMethod);

    // A name in the settings wins even when it is empty, and the stored one is then not loaded.
    result.artist = settings.artist ? *settings.artist : loadArtistName();
    if (!settings.artist && findControlCharacter(result.artist))
        fail("the stored artist name holds a control character; give --artist NAME to replace it");
    auto encoded = encodePreset(result.table(), result.artist);
    if (!encoded.success)
        fail("cannot encode the preset: " + encoded.errorMessage);
    result.presetData = std::move(encoded.fileData);

    result.curveOnlyErrorDb = analysis::curveAloneErrorDb(result.capture, result.table());
}

MeasureResult measureRecording(const audio_files::Recording& recording, const MeasureSettings& settings,
                               bool automaticMethod, const analysis::ProbeAlignment* alignment)
{
    auto result = prepareRecording(recording, settings, alignment);
    fitRecording(result, settings, automaticMethod);
    return result;
}
} // namespace varenne_cli
