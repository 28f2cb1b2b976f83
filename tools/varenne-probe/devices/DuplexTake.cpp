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
// Before the probe starts, the stream must run steadily for this many blocks and this long in a
// row: both channels in place and no dropout reported. The dropouts of a graph being set up (a
// JACK server may miss cycles as clients and connections come) are thus over, and reported,
// before the take begins.
constexpr uint64_t settleBlocks = 8;
constexpr double settleSeconds = 0.1;
constexpr double startTimeoutMs = 5000.0;

// Runs the message loop until `done` holds, for at most `timeoutMs`; SIGINT and SIGTERM end it.
bool runUntil(const std::function<bool()>& done, double timeoutMs)
{
    return runMessageLoopUntil(
        [&done]
        {
            InterruptGuard::check();
            return done();
        },
        timeoutMs);
}

juce::String dropoutsText(int xruns)
{
    return juce::String(xruns) + (xruns == 1 ? " dropout" : " dropouts");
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

std::vector<float> probeAsPlayed(double sampleRate, double levelDbfs)
{
    const auto probe = analysis::Probe(sampleRate, analysis::newestProbeEdition).generate(levelDbfs);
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
    auto& device = *session.device;
    auto& recorder = *session.recorder;
    const int xrunsBefore = device.getXRunCount();
    device.start(&recorder);
    const double blockSamples = std::max(1, device.getCurrentBufferSizeSamples());
    const auto steadyBlocks = std::max(
        settleBlocks, static_cast<uint64_t>(std::ceil(settleSeconds * device.getCurrentSampleRate() / blockSamples)));
    if (runUntil([&recorder, steadyBlocks] { return recorder.completeBlocks() >= steadyBlocks; }, startTimeoutMs))
        return;
    const auto timeout = juce::String(startTimeoutMs / 1000.0, 0) + " s";
    if (const int xruns = device.getXRunCount() - xrunsBefore; xruns > 0)
        fail("the take is refused: " + dropoutsText(xruns) + " (xrun) in " + timeout +
             " before the probe could start; close other programs or use a larger buffer, then try again");
    fail(deviceText + " does not stream both channels: no audio arrived within " + timeout);
}

void runTake(DeviceSession& session, double sampleRate, const std::function<void(bool troubled)>& check,
             std::ostream& log)
{
    auto& device = *session.device;
    auto& recorder = *session.recorder;
    const double blockSamples = device.getCurrentBufferSizeSamples();
    const double blockMs = 1000.0 * blockSamples / sampleRate;
    const double stallMs = std::max(1000.0, 8.0 * blockMs);
    const double seconds = static_cast<double>(recorder.length()) / sampleRate;
    // Dropouts count from the block the probe starts in, as the recorder saw the device's count
    // there: those reported before belong to the setting up, not to the take.
    const auto checkXRuns = [&device, &recorder, &check]
    {
        const auto start = recorder.takeStart();
        if (!start || device.getXRunCount() == start->xruns)
            return;
        check(true);
        fail("the take is refused: " + dropoutsText(device.getXRunCount() - start->xruns) +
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
    // A dropout in the take's last block is reported a moment later: the stream runs a few
    // blocks more before the count is final (one reported then may lie just after the take).
    const uint64_t takeEnd = recorder.takeEnd()->framesSeen;
    const auto after = static_cast<uint64_t>(std::ceil(std::max(4.0 * blockSamples, 0.05 * sampleRate)));
    runUntil([&recorder, takeEnd, after] { return recorder.framesSeen() >= takeEnd + after; }, 1000.0 + 4.0 * blockMs);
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
