// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/DuplexTake.h"

#include "CliError.h"
#include "MessageLoop.h"
#include "analysis/Probe.h"
#include "devices/InterruptGuard.h"

#include <algorithm>
#include <cmath>

namespace varenne_cli
{
namespace
{
// Blocks that must pass with both channels in place before the probe starts.
constexpr uint64_t settleBlocks = 8;
constexpr double startTimeoutMs = 5000.0;

// Runs the device until `ready` holds, for at most `timeoutMs`.
void waitFor(const std::function<bool()>& ready, double timeoutMs, const juce::String& failure)
{
    if (!runMessageLoopUntil(
            [&ready]
            {
                InterruptGuard::check();
                return ready();
            },
            timeoutMs))
        fail(failure);
}
} // namespace

void DeviceSession::close()
{
    if (device != nullptr)
    {
        device->stop();
        device->close();
    }
    device.reset();
    type.reset();
}

std::vector<float> probeAsPlayed(double sampleRate)
{
    const auto probe = analysis::Probe(sampleRate).generate();
    std::vector<float> played(probe.size());
    std::transform(probe.begin(), probe.end(), played.begin(), [](double v) { return static_cast<float>(v); });
    return played;
}

size_t recordLength(size_t probeLength, double sampleRate)
{
    return probeLength + static_cast<size_t>(std::ceil(captureTailSeconds * sampleRate));
}

int slotAmongActive(const juce::BigInteger& active, int channel)
{
    if (!active[channel])
        return -1;
    int count = 0;
    for (int i = 0; i < channel; ++i)
        count += active[i] ? 1 : 0;
    return count;
}

void startStream(DeviceSession& session, const juce::String& deviceText)
{
    session.device->start(session.recorder.get());
    auto& recorder = *session.recorder;
    waitFor([&recorder] { return recorder.completeBlocks() >= settleBlocks; }, startTimeoutMs,
            deviceText + " does not stream both channels: no audio arrived within " +
                juce::String(startTimeoutMs / 1000.0, 0) + " s");
}

void runTake(DeviceSession& session, double sampleRate, const std::function<void(bool troubled)>& check,
             std::ostream& log)
{
    auto& device = *session.device;
    auto& recorder = *session.recorder;
    const int xrunsBefore = device.getXRunCount();
    const double blockMs = 1000.0 * device.getCurrentBufferSizeSamples() / sampleRate;
    const double stallMs = std::max(1000.0, 8.0 * blockMs);
    const double seconds = static_cast<double>(recorder.length()) / sampleRate;
    const auto checkXRuns = [&device, &check, xrunsBefore]
    {
        if (device.getXRunCount() == xrunsBefore)
            return;
        check(true);
        const int xruns = device.getXRunCount() - xrunsBefore;
        fail("the take is refused: " + juce::String(xruns) + (xruns == 1 ? " dropout" : " dropouts") +
             " (xrun) during it; close other programs or use a larger buffer, then try again");
    };

    log << "playing the probe and recording the return: " << juce::String(seconds, 1) << " s" << std::endl;
    recorder.arm();
    size_t lastPosition = 0;
    double lastProgress = juce::Time::getMillisecondCounterHiRes();
    const bool finished = runMessageLoopUntil(
        [&]
        {
            InterruptGuard::check();
            check(false);
            checkXRuns();
            if (recorder.lostChannel() || recorder.stoppedEarly() || recorder.reportedError())
            {
                check(true);
                fail("the audio stream stopped during the take");
            }
            const double now = juce::Time::getMillisecondCounterHiRes();
            if (const size_t position = recorder.framesRecorded(); position != lastPosition)
            {
                lastPosition = position;
                lastProgress = now;
            }
            else if (now - lastProgress > stallMs)
                fail("the audio stream stopped during the take: no audio for " + juce::String(stallMs / 1000.0, 1) +
                     " s");
            return recorder.isFinished();
        },
        seconds * 1000.0 + 10000.0,
        [&log, seconds](int second)
        { log << "recording: " << second << " of " << std::lround(seconds) << " s" << std::endl; });
    if (!finished)
        fail("the take did not end in time");
    checkXRuns();
}

CapturedTake takeFrom(DeviceSession& session, double sampleRate, juce::String route, juce::String input)
{
    CapturedTake take;
    const auto& recording = session.recorder->recording();
    take.recorded.assign(recording.begin(), recording.end());
    take.sampleRate = sampleRate;
    take.route = std::move(route);
    take.input = std::move(input);
    return take;
}
} // namespace varenne_cli
