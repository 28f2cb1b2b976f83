// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/WarningCards.h"

#include "estimation/CaptureLimits.h"

#include <cmath>

namespace
{
// Builds the title, message and hint of two warning cards as plain values, with no state between
// calls. The sidechain card is fixed text. The misalignment card takes its direction from the sign
// of the measured delay and its amount from samples(), then gives one of two remedies, depending
// on whether the plug-in's own lags can reach that far.
juce::String samples(double amount)
{
    // The sign is dropped because the wording already says which signal is late: -12.5 becomes
    // 12.50.
    return juce::String(std::abs(amount), 2);
}
} // namespace

WarningCardText sidechainDisconnectedCard()
{
    return { "Sidechain Disconnected",
             "Varenne Probe (VXP) extracts nonlinear transfer functions by probing before/after the device under "
             "test (DUT). Sidechain must be connected to use the probe.",
             "- Place VXP immediately after the DUT to read the output.\n"
             "- Route VXP sidechain to read the DUT input.\n"
             "- Pass audio (e.g. a 0dB sine wave) through the device to begin probing." };
}

WarningCardText misalignedCard(const LatencyFinding& finding)
{
    const double delay = finding.delay();
    const bool yLags = delay >= 0.0;
    const auto amount = samples(delay);

    WarningCardText card;
    card.title = "Signals Misaligned";
    // A tone traces a loop; broadband material a tangle.
    const juce::String consequence =
        ", so the plot shows " + juce::String(finding.period > 0.0 ? "a loop" : "a tangle") + " instead of a curve.";
    card.message = yLags ? "Y arrives " + amount + " samples after X: the device or the routing delays it" + consequence
                         : "X arrives " + amount + " samples after Y: the sidechain route delays it" + consequence;

    if (!finding.withinLagRange())
    {
        const auto lagRange = juce::String(kMaxLatencySamples);
        card.hint = yLags ? "- Delay the sidechain route in the DAW by " + amount +
                                " smp and set both lags to 0 smp: the lags reach only " + lagRange + " smp."
                          : "- Delay the main input route in the DAW by " + amount +
                                " smp and set both lags to 0 smp: the lags reach only " + lagRange + " smp.";
        return card;
    }

    // The channel that arrives first is the one to delay, so a late Y calls for the X lag.
    const auto* lag = yLags ? "X Lag" : "Y Lag";
    const auto* otherLag = yLags ? "Y Lag" : "X Lag";
    // With delay 12.5 and latencyY 3, the hint sets X Lag to 12.50 smp and Y Lag to 0 smp; with
    // latencyY 0 it leaves Y Lag out.
    const double otherSetting = yLags ? finding.latencyY : finding.latencyX;
    card.hint = "- Choose Align Latency from the logo menu, or set " + juce::String(lag) + " to " + amount + " smp" +
                (otherSetting != 0.0 ? " and " + juce::String(otherLag) + " to 0 smp." : juce::String("."));
    return card;
}
