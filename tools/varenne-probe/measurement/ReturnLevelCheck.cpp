// SPDX-License-Identifier: GPL-3.0-or-later
#include "measurement/ReturnLevelCheck.h"

#include "CliError.h"

#include <cmath>

namespace varenne_cli
{
namespace
{
// Takes an amplitude ratio, which must be above zero: 0.5 gives -6.0, and full scale, 1.0, gives 0
// dB.
juce::String decibels(double ratio)
{
    return juce::String(20.0 * std::log10(ratio), 1);
}

const char* const lowerTheGain = "lower the device's output or the interface's input gain";
} // namespace

// Of the problems listed, only `none` returns. The others have no break and count on fail() not
// returning.
void checkReturnLevel(const analysis::ReturnLevel& level, double sampleRate, const juce::String& input)
{
    using analysis::ReturnProblem;
    switch (analysis::returnProblem(level, sampleRate))
    {
    case ReturnProblem::none:
        return;
    // A peak of zero has no logarithm, so it is written as a word instead of being converted.
    case ReturnProblem::silent:
        fail("no return on " + input + ": it stayed silent (peak " +
             (level.peak > 0.0 ? decibels(level.peak) + " dBFS" : juce::String("zero")) +
             "); check the cable and that the device's output reaches this input");
    case ReturnProblem::noReturn:
        fail("no return on " + input + ": nothing louder than its noise came back (peak " + decibels(level.peak) +
             " dBFS); check the cable and that the device's output reaches this input");
    // Two decimals here, because a clipped peak can lie very near full scale: 0.999 is -0.01 dBFS,
    // which one decimal would round to zero.
    case ReturnProblem::clipped:
        fail("the return clips on " + input + " (peak " + juce::String(20.0 * std::log10(level.peak), 2) +
             " dBFS): " + lowerTheGain);
    case ReturnProblem::flatTops:
        fail("the return clips on " + input + " (" + juce::String(static_cast<juce::int64>(level.flatRun)) +
             " identical samples in a row at " + juce::String(20.0 * std::log10(level.flatRunValue), 2) +
             " dBFS): " + lowerTheGain);
    }
}
} // namespace varenne_cli
