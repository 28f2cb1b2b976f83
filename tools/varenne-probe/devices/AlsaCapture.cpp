// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/AlsaCapture.h"

#include "CliError.h"
#include "devices/CaptureMessages.h"
#include "devices/DuplexTake.h"

#include <algorithm>

namespace varenne_cli
{
// Plays the probe through one ALSA device and records its return in the same stream. The steps
// build on each other: the device name, then its channels, then its rate are settled, the probe is
// made for that rate, and the recorder is sized from the probe before the device is opened. The
// session owns the device type, device and recorder, and the take is drawn from it before it is
// closed. Failed checks leave through fail or failUsage, and the code after them relies on those
// calls not returning.
CapturedTake captureOnAlsa(const CaptureRequest& request, bool chosenForNoJack, std::ostream& log)
{
    if (request.connectOutput || request.connectInput)
        failUsage("--connect-output and --connect-input name JACK ports; on ALSA give --play-to N and --record-from N");
    if (!request.output || !request.input)
        failUsage("on ALSA capture needs --play-to N and --record-from N");
    DeviceSession session;
    session.type = createAudioDeviceType(AudioApi::alsa);
    // JUCE requires a scan before the device names are asked for.
    session.type->scanForDevices();
    const auto outputNames = session.type->getDeviceNames(false);
    const auto inputNames = session.type->getDeviceNames(true);
    // Fails here only if both lists are empty. When ALSA was merely the fallback, the message adds
    // that no JACK server runs, since either one would have served.
    if (outputNames.isEmpty() && inputNames.isEmpty())
        fail(juce::String("no ALSA device found: this machine has no sound card that ALSA can open") +
             (chosenForNoJack ? ", and no JACK server is running" : ""));
    // A negative default index is raised to 0, which picks the first output. With no outputs the
    // name comes out empty, and the next test refuses it.
    const auto name = request.device.value_or(outputNames[std::max(0, session.type->getDefaultDeviceIndex(false))]);
    // One name is used for both directions when the device is created, so it must appear in both
    // lists.
    if (!outputNames.contains(name) || !inputNames.contains(name))
        fail("no ALSA device " + quoted(name) + " with both outputs and inputs (outputs: " + listOf(outputNames) +
             "; inputs: " + listOf(inputNames) + ")");
    session.device.reset(session.type->createDevice(name, name));
    if (session.device == nullptr)
        fail("cannot create JUCE's ALSA device " + quoted(name));

    const auto deviceText = "ALSA device " + quoted(name);
    // Requests count channels from 1 and JUCE from 0: --play-to 2 becomes index 1, which passes on
    // a device with 2 outputs, while --play-to 3 becomes index 2 and is refused.
    const int outputChannel = *request.output - 1;
    const int inputChannel = *request.input - 1;
    const auto outputs = session.device->getOutputChannelNames().size();
    const auto inputs = session.device->getInputChannelNames().size();
    if (outputChannel >= outputs)
        fail(deviceText + " has " + juce::String(outputs) + " outputs; --play-to " + juce::String(*request.output) +
             " is not one of them");
    if (inputChannel >= inputs)
        fail(deviceText + " has " + juce::String(inputs) + " inputs; --record-from " + juce::String(*request.input) +
             " is not one of them");

    const auto rates = session.device->getAvailableSampleRates();
    juce::StringArray rateNames;
    for (const auto r : rates)
        rateNames.add(juce::String(r, 0));
    // A requested rate must be in the device's list exactly. Without a request 48000 is preferred,
    // then the first rate listed: a device offering 44100 and 96000 runs at 44100.
    double sampleRate = 0.0;
    if (request.rate)
    {
        if (!rates.contains(*request.rate))
            fail(deviceText + " does not run at " + rateText(*request.rate) + " (it runs at " + listOf(rateNames) +
                 " Hz)");
        sampleRate = *request.rate;
    }
    else if (rates.contains(48000.0))
        sampleRate = 48000.0;
    else if (!rates.isEmpty())
        sampleRate = rates[0];
    else
        fail(deviceText + " offers no sample rate");

    const auto played = probeAsPlayed(sampleRate, request.levelDbfs);
    // The recorder takes its signal by value, so played is copied here and is still intact for the
    // take at the end.
    session.recorder = std::make_unique<DuplexRecorder>(
        played, recordLength(played.size(), sampleRate),
        // JUCE's ALSA device hands the callback the requested input only, and the outputs it
        // opened (a device may need more than the one asked for) in channel order.
        [outputChannel](juce::AudioIODevice& device)
        { return std::make_pair(0, slotAmongActive(device.getActiveOutputChannels(), outputChannel)); });

    juce::BigInteger inputBits;
    juce::BigInteger outputBits;
    inputBits.setBit(inputChannel);
    outputBits.setBit(outputChannel);
    // One bit is set in each mask, at the zero-based channel index. JUCE returns an empty string
    // on success and the reason otherwise.
    const auto error = session.device->open(inputBits, outputBits, sampleRate, session.device->getDefaultBufferSize());
    if (error.isNotEmpty())
        fail("cannot open " + deviceText + ": " + error);
    // The probe was generated for sampleRate, so at another rate its tones and timing would be
    // shifted; the take is refused instead.
    if (session.device->getCurrentSampleRate() != sampleRate)
        fail(deviceText + " opened at " + rateText(session.device->getCurrentSampleRate()) + " instead of " +
             rateText(sampleRate));

    log << "capture: " << deviceText << " at " << rateText(sampleRate) << ", "
        << session.device->getCurrentBufferSizeSamples() << " samples per block; the probe on output "
        << outputChannel + 1 << ", the return from input " << inputChannel + 1 << std::endl;
    startStream(session, deviceText);
    // The callback argument does nothing, as this path has no ports to connect.
    runTake(
        session, sampleRate, [](bool) {}, log);
    auto take = takeFrom(session, sampleRate,
                         "the probe on output " + juce::String(outputChannel + 1) + ", its return from input " +
                             juce::String(inputChannel + 1) + " of " + deviceText,
                         "input " + juce::String(inputChannel + 1) + " of " + deviceText);
    // Widens the float samples to double, so the take holds the values that were played and not a
    // more precise probe.
    take.played.assign(played.begin(), played.end());
    session.close();
    return take;
}
} // namespace varenne_cli
