// SPDX-License-Identifier: GPL-3.0-or-later
#include "measurement/MeasureTake.h"

#include "analysis/CloneValidation.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace varenne_cli
{
namespace
{
Measurement prepareTake(audio_files::Recording recording, const MeasureOptions& options, std::ostream& log)
{
    Measurement m;
    m.recording = std::move(recording);
    // A probe recording is aligned by its markers, a take by the delay found over it (unless
    // latencies are given), before it is measured: once, whichever method is kept.
    m.prepared = prepareMeasurement(m.recording, options.settings, options.latencyGiven, log);
    m.recording.windowStart = static_cast<size_t>(static_cast<std::ptrdiff_t>(m.recording.windowStart) +
                                                  m.prepared.windowMoved);
    m.result = prepareRecording(m.prepared.recording, m.prepared.settings, &m.prepared.alignment);
    return m;
}
} // namespace

Measurement measureFiles(const juce::File& input, const juce::File* output, const MeasureOptions& options,
                         std::ostream& log)
{
    return measureTake(audio_files::readRecording(input, output, options.take, log), options, log);
}

Measurement prepareFiles(const juce::File& input, const juce::File* output, const MeasureOptions& options,
                         std::ostream& log)
{
    return prepareTake(audio_files::readRecording(input, output, options.take, log), options, log);
}

namespace
{
// The probe's held-out noise (or its markers), or a take's stretch before its window, aligned as
// the pairs were.
analysis::CloneValidation validate(const Measurement& m)
{
    const auto& recording = m.prepared.recording;
    const auto& alignment = m.prepared.alignment;
    const std::size_t available = std::min(recording.x.size(), recording.y.size());
    const auto material =
        alignment.probe
            ? analysis::probeMaterial(alignment.probe->layout(), alignment.probeOffset, available)
            : analysis::takeMaterial(available, static_cast<std::size_t>(m.result.captureLength));
    return analysis::validateClone(m.clone, recording.x, recording.y, m.result.latencyX, m.result.latencyY, material);
}
} // namespace

Measurement measureTake(audio_files::Recording recording, const MeasureOptions& options, std::ostream& log)
{
    auto m = prepareTake(std::move(recording), options, log);
    fitRecording(m.result, m.prepared.settings, options.automaticMethod);
    m.prepared.settings.method = m.result.method();
    auto& alignment = m.prepared.alignment;
    if (alignment.source == analysis::LatencySource::Options)
        alignment.residualDelay = m.result.latencyX - m.result.latencyY;
    m.clone = analysis::cloneOf(m.result.capture, m.result.fits.fit, m.prepared.recording.sampleRate);
    const auto validation = validate(m);
    m.verdict = analysis::assessDevice(m.result.capture, m.result.fits, &alignment, &validation);
    return m;
}
} // namespace varenne_cli
