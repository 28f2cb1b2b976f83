// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace varenne_cli
{
enum class AudioApi
{
    jack,
    alsa
};

const char* audioApiName(AudioApi api);

// JUCE's device type for the back-end; fails when this build lacks it.
std::unique_ptr<juce::AudioIODeviceType> createAudioDeviceType(AudioApi api);

// Whether a JACK server answers (the one JACK_DEFAULT_SERVER names, else "default").
bool jackServerRuns();

// The JACK server libjack talks to, for messages.
juce::String jackServerName();

// Where the probe goes and where its return comes from. Channels count from 1.
struct CaptureRequest
{
    std::optional<AudioApi> api; // none: JACK when a server runs, else ALSA
    std::optional<juce::String> device;
    std::optional<int> output;
    std::optional<int> input;
    std::optional<double> rate;
    std::optional<juce::String> connectOutput; // JACK: the port that receives the probe
    std::optional<juce::String> connectInput;  // JACK: the port whose signal is recorded
};

struct CapturedTake
{
    std::vector<double> played;   // the probe as the device received it (32-bit float values)
    std::vector<double> recorded; // the input, from the block the probe started in
    double sampleRate = 0.0;
    juce::String route; // where the probe went and the return came from
    juce::String input; // the recorded input, for messages
};

// Recorded after the probe's end, so that a delayed return still holds all of it.
constexpr double captureTailSeconds = 1.0;

// Plays the probe signal on the output and records the input in the same full-duplex stream,
// sample-locked, with a progress line each second on `log`. Fails with one line when the
// device cannot be opened as asked, when a dropout (an xrun, or a gap in the stream's sample
// count) happens, when the stream stops or, on JACK, the server goes or a connection is broken
// during the take; SIGINT and SIGTERM stop it with exit code 128 + the signal. The device is
// closed before it returns or fails: on JACK everything it connected is gone again.
CapturedTake captureProbeReturn(const CaptureRequest& request, std::ostream& log);
} // namespace varenne_cli
