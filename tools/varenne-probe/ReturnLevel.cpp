// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReturnLevel.h"

#include "CliError.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varenne_cli
{
namespace
{
// Measures how loud, how flat-topped and how noisy a recorded return is, and refuses one outside
// the limits. measureReturnLevel takes the peak and the flat runs in one pass, then the noise of
// the lead-in and the loudest window. checkReturnLevel holds these against ReturnLimits, and the
// first limit crossed ends in fail. Both RMS figures are taken about the mean, so a constant
// offset counts as neither noise nor tone.
double rmsAboutMean(const double* samples, size_t count)
{
    if (count == 0)
        return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < count; ++i)
        sum += samples[i];
    const double mean = sum / static_cast<double>(count);
    double squares = 0.0;
    for (size_t i = 0; i < count; ++i)
        squares += (samples[i] - mean) * (samples[i] - mean);
    return std::sqrt(squares / static_cast<double>(count));
}

juce::String decibels(double ratio)
{
    return juce::String(20.0 * std::log10(ratio), 1);
}
} // namespace

size_t flatRunLimit(double sampleRate)
{
    // The limit grows in whole steps of 48 kHz: 44100 and 48000 give 3 samples, 96000 gives 6 and
    // 192000 gives 12.
    return 3 * static_cast<size_t>(std::max(1.0, std::ceil(sampleRate / 48000.0)));
}

ReturnLevel measureReturnLevel(const std::vector<double>& recorded, double sampleRate)
{
    ReturnLevel level;
    size_t run = 0;
    for (size_t i = 0; i < recorded.size(); ++i)
    {
        const double magnitude = std::abs(recorded[i]);
        level.peak = std::max(level.peak, magnitude);
        // A loud sample equal to the one before lengthens the run, any other loud sample starts a
        // new run of 1, and a quieter one resets it to 0. Signed values are compared, so 0.95
        // followed by -0.95 is no run.
        run = magnitude >= ReturnLimits::flatRunLevel && i > 0 && recorded[i] == recorded[i - 1] ? run + 1
              : magnitude >= ReturnLimits::flatRunLevel                                          ? 1
                                                                                                 : 0;
        if (run > level.flatRun)
        {
            level.flatRun = run;
            level.flatRunValue = magnitude;
        }
    }

    const auto leadIn = std::min(recorded.size(), static_cast<size_t>(ReturnLimits::leadInSeconds * sampleRate));
    level.noiseRms = rmsAboutMean(recorded.data(), leadIn);

    const auto window = std::max<size_t>(1, static_cast<size_t>(ReturnLimits::windowSeconds * sampleRate));
    // Windows overlap by half, 4800 samples every 2400 at 48 kHz. The lower bound of 1 keeps the
    // loop moving; a recording shorter than one window leaves toneRms at 0.
    const auto hop = std::max<size_t>(1, window / 2);
    for (size_t start = 0; start + window <= recorded.size(); start += hop)
        level.toneRms = std::max(level.toneRms, rmsAboutMean(recorded.data() + start, window));

    // A lead-in with no noise at all would divide by zero, so it gives infinity under a tone and 0
    // without one. Otherwise a tone of 0.1 over noise of 0.001 gives 40 dB.
    level.signalToNoiseDb = level.noiseRms > 0.0  ? 20.0 * std::log10(level.toneRms / level.noiseRms)
                            : level.toneRms > 0.0 ? std::numeric_limits<double>::infinity()
                                                  : 0.0;
    return level;
}

void checkReturnLevel(const ReturnLevel& level, double sampleRate, const juce::String& input)
{
    // A missing return is ruled out first, so the later messages can speak of a return that is
    // there. A peak of zero is put in words because its logarithm is not finite.
    if (level.peak < ReturnLimits::silentPeak || level.signalToNoiseDb < ReturnLimits::noReturnDb)
        fail("no return on " + input + ": " +
             (level.peak < ReturnLimits::silentPeak
                  ? "it stayed silent (peak " + (level.peak > 0.0 ? decibels(level.peak) + " dBFS" : "zero") + ")"
                  : "nothing louder than its noise came back (peak " + decibels(level.peak) + " dBFS)") +
             "; check the cable and that the device's output reaches this input");
    if (level.peak >= ReturnLimits::clipPeak)
        fail("the return clips on " + input + " (peak " + juce::String(20.0 * std::log10(level.peak), 2) +
             " dBFS): lower the device's output or the interface's input gain");
    // Catches a stage that flattens below clipPeak: a return held at 0.95 passes the peak test but
    // shows here as a run of identical samples.
    if (level.flatRun >= flatRunLimit(sampleRate))
        fail("the return clips on " + input + " (" + juce::String(static_cast<juce::int64>(level.flatRun)) +
             " identical samples in a row at " + juce::String(20.0 * std::log10(level.flatRunValue), 2) +
             " dBFS): lower the device's output or the interface's input gain");
    if (level.signalToNoiseDb < ReturnLimits::quietDb)
        fail("the return on " + input + " is too quiet for its noise: the tone stands " +
             juce::String(level.signalToNoiseDb, 1) + " dB above the noise of the lead-in silence, " +
             juce::String(ReturnLimits::quietDb, 0) +
             " dB are needed; raise the device's output or the interface's input gain");
}
} // namespace varenne_cli
