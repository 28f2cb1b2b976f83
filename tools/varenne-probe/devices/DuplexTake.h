// SPDX-License-Identifier: GPL-3.0-or-later
// The part of a take that is the same on every back-end: the device streams with the recorder
// as its callback, the recorder plays the probe and records the return, and the stream is
// watched until the recording is full.
#pragma once

#include "devices/CapturedTake.h"
#include "devices/DuplexRecorder.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace varenne_cli
{
// The device, its type and the recorder in the order they must go: the device is stopped and
// closed first (its callback is the recorder; JUCE's JACK device refers to its type).
struct DeviceSession
{
    std::unique_ptr<DuplexRecorder> recorder;
    std::unique_ptr<juce::AudioIODeviceType> type;
    std::unique_ptr<juce::AudioIODevice> device;

    DeviceSession() = default;
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    ~DeviceSession() { close(); }

    void close();
};

// The probe at this rate and level (its tone's peak) as the device receives it: 32-bit floats.
std::vector<float> probeAsPlayed(double sampleRate, double levelDbfs);

// The probe and the tail after it.
size_t recordLength(size_t probeLength, double sampleRate);

// Where `channel` sits among the active channels of a callback's arrays; -1 when it is not active.
int slotAmongActive(const juce::BigInteger& active, int channel);

// Starts the callback and waits until blocks with both channels arrive steadily, with no
// dropout reported for a while.
void startStream(DeviceSession& session, const juce::String& deviceText);

// The take itself: arms the recorder and watches the stream until the recording is full. Only
// dropouts from the block the probe starts in on refuse it.
// `check` adds the back-end's own checks; it is called often, on the message thread, and told
// when a dropout or a faltering stream is about to be reported, which its findings (a server
// that went, a connection made or broken) explain better.
void runTake(DeviceSession& session, double sampleRate, const std::function<void(bool troubled)>& check,
             std::ostream& log);

// The finished take: the recording and where it came from (the played probe is the caller's).
CapturedTake takeFrom(DeviceSession& session, double sampleRate, juce::String route, juce::String input);
} // namespace varenne_cli
