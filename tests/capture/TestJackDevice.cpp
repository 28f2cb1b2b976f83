// SPDX-License-Identifier: GPL-3.0-or-later
// A device under test for `varenne-probe capture`, as a JACK client with one input port "in"
// and one output port "out": out = clip(gain * curve(in delayed by D samples) + noise). It can
// also misbehave once the probe has arrived: stall its process callback (the server reports an
// xrun), deactivate (its connections go) or quit. Or it is slow to settle whenever its input
// is connected, as a capture sets up: its next 12 cycles each end late (settling).
//
//   varenne-test-jack-device NAME [--curve tanh|asymmetric] [--gain G] [--clip LEVEL]
//       [--delay D] [--noise RMS] [--fault stall|deactivate|quit|settling]
//       [--fault-after SECONDS] [--midi 1]
//
// With --midi it also has a MIDI input "MIDI in" and output "MIDI out", registered before its
// audio ports, so that JACK lists them first, as many plug-in hosts' clients do.
//
// Prints "ready" once its ports are active; SIGTERM or SIGINT ends it.
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
enum class Fault
{
    none,
    stall,
    deactivate,
    quit,
    settling
};

struct Device
{
    jack_client_t* client = nullptr;
    jack_port_t* in = nullptr;
    jack_port_t* out = nullptr;
    double sampleRate = 48000.0;
    bool asymmetric = false;
    double gain = 1.0;
    double clip = 1e9;
    double noiseAmplitude = 0.0; // of uniform noise: RMS * sqrt(3)
    std::vector<float> line;     // the delay line, allocated before activation
    size_t write = 0;
    size_t delay = 0;
    uint64_t random = 0x9E3779B97F4A7C15ull;
    Fault fault = Fault::none;
    uint64_t faultAfter = 0; // samples after the probe's first sample
    bool heard = false;      // the input has carried a signal
    uint64_t sinceHeard = 0;
    bool faulted = false;
    std::atomic<bool> faultDue { false };
    std::atomic<bool> inputConnected { false }; // connected since the last cycle
    int lateCycles = 0;                         // still to come after the input was connected
};

// Cycles that end late after each connection of the input, when settling.
constexpr int settlingCycles = 12;

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void onStop(int)
{
    stopRequested = 1;
}

double curve(const Device& d, double x)
{
    return d.asymmetric ? 0.7 * (std::tanh(2.5 * (x + 0.1)) - std::tanh(0.25)) : 0.8 * std::tanh(2.0 * x);
}

double noise(Device& d)
{
    d.random = d.random * 6364136223846793005ull + 1442695040888963407ull;
    const double unit = static_cast<double>(d.random >> 11) / 9007199254740992.0; // [0, 1)
    return d.noiseAmplitude * (2.0 * unit - 1.0);
}

int process(jack_nframes_t frames, void* argument)
{
    auto& d = *static_cast<Device*>(argument);
    const auto* in = static_cast<const float*>(jack_port_get_buffer(d.in, frames));
    auto* out = static_cast<float*>(jack_port_get_buffer(d.out, frames));
    for (jack_nframes_t i = 0; i < frames; ++i)
    {
        d.heard = d.heard || std::abs(in[i]) > 1e-4f;
        d.line[d.write] = in[i];
        const size_t read = (d.write + d.line.size() - d.delay) % d.line.size();
        d.write = (d.write + 1) % d.line.size();
        const double y = d.gain * curve(d, static_cast<double>(d.line[read])) + noise(d);
        out[i] = static_cast<float>(std::clamp(y, -d.clip, d.clip));
    }
    if (d.fault == Fault::settling && d.inputConnected.exchange(false))
        d.lateCycles = settlingCycles;
    if (d.lateCycles > 0)
    {
        --d.lateCycles;
        const double period = static_cast<double>(frames) / d.sampleRate;
        std::this_thread::sleep_for(std::chrono::duration<double>(1.5 * period));
    }
    if (d.heard)
        d.sinceHeard += frames;
    if ((d.fault == Fault::stall || d.fault == Fault::deactivate || d.fault == Fault::quit) && !d.faulted && d.heard &&
        d.sinceHeard >= d.faultAfter)
    {
        d.faulted = true;
        if (d.fault == Fault::stall)
            std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the fault: a late cycle
        else
            d.faultDue.store(true);
    }
    return 0;
}

// On JACK's notification thread.
void onConnect(jack_port_id_t a, jack_port_id_t b, int connected, void* argument)
{
    auto& d = *static_cast<Device*>(argument);
    if (connected != 0 && (jack_port_by_id(d.client, a) == d.in || jack_port_by_id(d.client, b) == d.in))
        d.inputConnected.store(true);
}

int usage(const char* message)
{
    std::fprintf(stderr, "varenne-test-jack-device: %s\n", message);
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage("needs a client name");
    Device d;
    double faultAfterSeconds = 1.0;
    bool midi = false;
    for (int i = 2; i + 1 < argc; i += 2)
    {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--curve")
            d.asymmetric = value == "asymmetric";
        else if (option == "--gain")
            d.gain = std::stod(value);
        else if (option == "--clip")
            d.clip = std::stod(value);
        else if (option == "--delay")
            d.delay = static_cast<size_t>(std::stoul(value));
        else if (option == "--noise")
            d.noiseAmplitude = std::stod(value) * std::sqrt(3.0);
        else if (option == "--fault")
            d.fault = value == "stall"        ? Fault::stall
                      : value == "deactivate" ? Fault::deactivate
                      : value == "quit"       ? Fault::quit
                      : value == "settling"   ? Fault::settling
                                              : Fault::none;
        else if (option == "--fault-after")
            faultAfterSeconds = std::stod(value);
        else if (option == "--midi")
            midi = value == "1";
        else
            return usage("unknown option");
    }
    d.line.assign(d.delay + 1, 0.0f);

    std::signal(SIGTERM, onStop);
    std::signal(SIGINT, onStop);
    jack_status_t status {};
    auto* client =
        jack_client_open(argv[1], static_cast<jack_options_t>(JackNoStartServer | JackUseExactName), &status);
    if (client == nullptr)
        return usage("cannot open a JACK client");
    d.sampleRate = jack_get_sample_rate(client);
    d.faultAfter = static_cast<uint64_t>(faultAfterSeconds * d.sampleRate);
    if (midi && (jack_port_register(client, "MIDI in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0) == nullptr ||
                 jack_port_register(client, "MIDI out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0) == nullptr))
        return usage("cannot register the MIDI ports");
    d.in = jack_port_register(client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    d.out = jack_port_register(client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    d.client = client;
    if (d.in == nullptr || d.out == nullptr || jack_set_process_callback(client, process, &d) != 0 ||
        jack_set_port_connect_callback(client, onConnect, &d) != 0 || jack_activate(client) != 0)
        return usage("cannot set up the JACK client");
    std::printf("ready\n");
    std::fflush(stdout);

    bool active = true;
    while (stopRequested == 0)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!d.faultDue.exchange(false))
            continue;
        if (d.fault == Fault::quit)
            break;
        if (active)
            jack_deactivate(client);
        active = false;
    }
    if (active)
        jack_deactivate(client);
    jack_client_close(client);
    return 0;
}
