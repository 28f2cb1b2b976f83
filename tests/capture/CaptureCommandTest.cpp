// SPDX-License-Identifier: GPL-3.0-or-later
// `varenne-probe capture` and `devices` as built, against a real JACK server (the dummy
// back-end, running in real time) and a device client built for the tests, each started and
// stopped by the test that uses it.
#include "ChildProcess.h"
#include "ToolTestSupport.h"
#include "analysis/Probe.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <pthread.h>
#include <sched.h>
#include <set>
#include <sys/file.h>
#include <chrono>
#include <thread>
#include <unistd.h>

#ifndef VARENNE_TEST_JACK_DEVICE
#error "VARENNE_TEST_JACK_DEVICE must name the test device's executable"
#endif

using namespace capture_test;
using namespace tool_test;

namespace
{
constexpr double rate = 48000.0;
constexpr int period = 2048;
constexpr double probePeak = analysis::probePeak;

std::string lastLine(const std::string& text)
{
    auto end = text.find_last_not_of('\n');
    if (end == std::string::npos)
        return {};
    const auto start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1,
                       end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// ALSA with a configuration of the test's own, on any machine: by default none at all, so no
// device; or one that defines a device.
class AlsaConfiguration
{
public:
    explicit AlsaConfiguration(const juce::String& text = {})
    {
        config.getFile().replaceWithText(text);
        setenv("ALSA_CONFIG_PATH", config.getFile().getFullPathName().toRawUTF8(), 1);
    }
    ~AlsaConfiguration() { unsetenv("ALSA_CONFIG_PATH"); }

private:
    juce::TemporaryFile config { ".conf" };
};

using NoAlsaDevices = AlsaConfiguration;

// ALSA's null device: it takes any number of channels at any rate, plays into nothing and
// records silence, as fast as it is asked to.
const char* const alsaNullDevice = R"(pcm.varenne_null {
    type null
    hint {
        show on
        description "Null test device"
    }
}
)";

// Whether this process may give a thread real-time priority (root or CAP_SYS_NICE may).
bool realTimeAllowed()
{
    bool allowed = false;
    std::thread probe(
        [&allowed]
        {
            sched_param parameter {};
            parameter.sched_priority = 10;
            allowed = pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameter) == 0;
        });
    probe.join();
    return allowed;
}

// A JACK server of this test's own, with the dummy back-end: 2 capture ports that stay silent
// and 2 playback ports. Every JACK client the test starts talks to it.
// The dummy driver counts a cycle that ends late as an xrun, and the tool rightly refuses a
// take with one. Measured on a 2-core machine with four busy processes beside it, over 30 s:
// without real-time scheduling, asynchronous with 256-sample blocks, xruns come every second;
// synchronous with 2048-sample blocks, 15; with real-time scheduling as well, 1. So the server
// runs synchronously with 2048-sample blocks, with real-time scheduling where the machine
// allows it (its clients' audio threads then get it too), and the few takes an xrun still
// spoils are taken again (takeUnspoilt).
// The name of a JACK server for this test alone, held until the object goes. libjack keeps a
// registry of at most 8 servers and frees the entry of one that died without signing off
// (killed with its clients, say) only when a server of the same name starts: so the tests
// take their names from a few fixed ones, each held with a lock while its server runs.
class ServerName
{
public:
    ServerName()
    {
        const bool found = ChildProcess::waitUntil(
            [this]
            {
                for (int slot = 0; slot < 4 && lock < 0; ++slot)
                {
                    const auto path = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                          .getChildFile("varenne-test-jack-" + juce::String(slot) + ".lock");
                    lock = ::open(path.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
                    if (lock >= 0 && flock(lock, LOCK_EX | LOCK_NB) == 0)
                        name = "varenne-test-" + std::to_string(slot);
                    else if (lock >= 0)
                    {
                        ::close(lock);
                        lock = -1;
                    }
                }
                return lock >= 0;
            },
            120000);
        EXPECT_TRUE(found) << "no JACK server name was free for two minutes";
    }
    ~ServerName()
    {
        if (lock >= 0)
            ::close(lock);
    }
    ServerName(const ServerName&) = delete;
    ServerName& operator=(const ServerName&) = delete;

    std::string name = "varenne-test-none";

private:
    int lock = -1;
};

class JackServer
{
public:
    JackServer()
        : name(serverName.name), server({ "jackd", realTimeAllowed() ? "--realtime" : "--no-realtime", "--sync", "-n",
                                          name, "-d", "dummy", "-r", "48000", "-p", std::to_string(period) },
                                        folder.file("jackd.out"), folder.file("jackd.err"))
    {
        EXPECT_TRUE(server.started()) << "jackd did not start";
        const bool answers = ChildProcess::waitUntil(
            [this] { return !server.wait(0) && runToEnd({ "jack_lsp" }, 5000).exitCode == 0; }, 20000);
        EXPECT_TRUE(answers) << "jackd does not answer: " << folder.file("jackd.err").loadFileAsString();
    }

    ~JackServer()
    {
        stop();
        if (testing::Test::HasFailure())
            std::cerr << "jackd said: " << folder.file("jackd.err").loadFileAsString() << std::endl;
    }

    void stop()
    {
        server.signal(SIGTERM);
        if (!server.wait(10000))
            server.signal(SIGKILL);
        server.wait(5000);
    }

    // What the server has printed so far: its errors and its notes.
    std::string log() const
    {
        return (folder.file("jackd.err").loadFileAsString() + folder.file("jackd.out").loadFileAsString())
            .toStdString();
    }

    // Every port with its connections, as jack_lsp -c prints them. A client can fail to open
    // while the server is busy with another one going: asked again, a few times.
    std::string connections() const
    {
        auto lsp = runToEnd({ "jack_lsp", "-c" }, 10000);
        for (int attempt = 1; attempt < 4 && lsp.exitCode != 0; ++attempt)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(200 * attempt));
            lsp = runToEnd({ "jack_lsp", "-c" }, 10000);
        }
        EXPECT_EQ(lsp.exitCode, 0) << lsp.err;
        return lsp.out;
    }

private:
    struct Environment
    {
        explicit Environment(const std::string& serverName)
        {
            setenv("JACK_DEFAULT_SERVER", serverName.c_str(), 1);
            setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
            setenv("JACK_NO_START_SERVER", "1", 1);
        }
        ~Environment() { unsetenv("JACK_DEFAULT_SERVER"); }
    };

    ServerName serverName;
    std::string name;
    TempFolder folder;
    Environment environment { name };
    ChildProcess server;
};

// The device under test: the client "device" with ports device:in and device:out.
class TestDevice
{
public:
    explicit TestDevice(const std::vector<std::string>& options, const std::string& name = "device")
        : process(commandLine(name, options), folder.file("device.out"), folder.file("device.err"))
    {
        const bool ready = ChildProcess::waitUntil(
            [this] { return folder.file("device.out").loadFileAsString().contains("ready") || process.wait(0); },
            10000);
        EXPECT_TRUE(ready && folder.file("device.out").loadFileAsString().contains("ready"))
            << folder.file("device.err").loadFileAsString();
    }

    ~TestDevice()
    {
        process.signal(SIGTERM);
        process.wait(5000);
    }

private:
    static std::vector<std::string> commandLine(const std::string& name, const std::vector<std::string>& options)
    {
        std::vector<std::string> argv { VARENNE_TEST_JACK_DEVICE, name };
        argv.insert(argv.end(), options.begin(), options.end());
        return argv;
    }

    TempFolder folder;
    ChildProcess process;
};

std::vector<std::string> toolCommand(const TempFolder& folder, const juce::StringArray& args)
{
    std::vector<std::string> argv { VARENNE_PROBE_EXECUTABLE };
    for (const auto& a : folder.resolve(args))
        argv.push_back(a.toStdString());
    return argv;
}

Finished runTool(const TempFolder& folder, const juce::StringArray& args)
{
    return runToEnd(toolCommand(folder, args), 90000);
}

bool spoiltByTheMachine(const Finished& run)
{
    return run.exitCode == 1 && lastLine(run.err).find("dropout") != std::string::npos;
}

// A take whose outcome is not meant to be a dropout: one that the machine spoilt with an xrun
// (the tool rightly refuses it) is taken again, up to three times in all.
Finished takeUnspoilt(const TempFolder& folder, const juce::StringArray& args)
{
    auto run = runTool(folder, args);
    for (int attempt = 2; attempt <= 3 && spoiltByTheMachine(run); ++attempt)
    {
        std::cerr << "note: the take was spoilt by an xrun of the test machine; attempt " << attempt << std::endl;
        run = runTool(folder, args);
    }
    return run;
}

const juce::StringArray throughDevice { "capture", "--connect-output", "device:in", "--connect-input", "device:out" };

juce::StringArray captureArgs(juce::StringArray extra)
{
    juce::StringArray args(throughDevice);
    args.addArray(extra);
    return args;
}

int filesIn(const TempFolder& folder)
{
    return folder.file("x").getParentDirectory().getNumberOfChildFiles(juce::File::findFilesAndDirectories);
}

double deviceCurve(bool asymmetric, double x)
{
    return asymmetric ? 0.7 * (std::tanh(2.5 * (x + 0.1)) - std::tanh(0.25)) : 0.8 * std::tanh(2.0 * x);
}

// The lines `measure` prints after its first ("recording ...") line, without the file lines.
std::string resultLines(const std::string& out)
{
    std::string kept;
    juce::StringArray lines;
    lines.addLines(juce::String(out));
    for (int i = 1; i < lines.size(); ++i)
        if (!lines[i].startsWith("wrote"))
            kept += lines[i].toStdString() + "\n";
    return kept;
}

//==============================================================================
struct DeviceCase
{
    const char* name;
    bool asymmetric;
    int delay;
    juce::StringArray route;         // how capture reaches the device
    std::vector<std::string> faults; // the test device's misbehaviour, which must not spoil the take,
                                     // or its MIDI ports
};

void PrintTo(const DeviceCase& c, std::ostream* os)
{
    *os << c.name;
}

class CaptureThroughJackDevice : public testing::TestWithParam<DeviceCase>
{
};

// The device's curve, its delay to the sample, the verdict; the graph as it was; the kept
// return measured from files gives the very same curve and results.
TEST_P(CaptureThroughJackDevice, MeasuresTheDevicesCurveAndLeavesTheGraphAsItWas)
{
    const auto& c = GetParam();
    JackServer server;
    std::vector<std::string> options { "--curve", c.asymmetric ? "asymmetric" : "tanh",
                                       "--delay", std::to_string(c.delay),
                                       "--noise", "1e-5" };
    options.insert(options.end(), c.faults.begin(), c.faults.end());
    TestDevice device(options);
    TempFolder folder;
    const auto before = server.connections();

    juce::StringArray args(c.route);
    args.addArray({ "-o", "@curve.tfunc", "--report", "@report.json", "--plot", "@curve.png", "--keep-recording",
                    "@return.wav" });
    const auto run = takeUnspoilt(folder, args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(server.connections(), before);
    // JUCE's device connects the tool's ports as it opens; the tool asks for none of them again.
    EXPECT_EQ(server.log().find("already connected"), std::string::npos) << server.log();
    EXPECT_NE(run.out.find("recording     the probe to device:in, its return from device:out (JACK), "),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("device        static\n"), std::string::npos) << run.out;
    const analysis::Probe played(rate, analysis::newestProbeEdition);
    const auto seconds = static_cast<int>(std::ceil(static_cast<double>(played.length()) / rate + 1.0));
    EXPECT_NE(run.err.find("recording: 3 of " + std::to_string(seconds) + " s"), std::string::npos) << run.err;

    // The table against the device's curve over the probe's range, both scaled to their peaks.
    const double peak =
        std::max(std::abs(deviceCurve(c.asymmetric, -probePeak)), std::abs(deviceCurve(c.asymmetric, probePeak)));
    const auto table = readTable(folder.file("curve.tfunc"));
    ASSERT_EQ(table.size(), 16384u);
    double worst = 0.0;
    for (size_t i = 0; i < table.size(); ++i)
        worst = std::max(worst,
                         std::abs(table[i] - deviceCurve(c.asymmetric, gridInput(i, table.size()) * probePeak) / peak));
    EXPECT_LT(worst, 1e-2);

    // Sample-locked: the return lags by the device's delay plus whole JACK periods.
    const auto report = juce::JSON::parse(folder.file("report.json"));
    ASSERT_TRUE(report.isObject());
    EXPECT_EQ(report["latencyFrom"].toString(), "marker");
    const double periods = (static_cast<double>(report["latencySamples"]) - c.delay) / period;
    EXPECT_NEAR(periods, std::round(periods), 0.05 / period) << static_cast<double>(report["latencySamples"]);
    EXPECT_GE(std::round(periods), 0.0);
    EXPECT_LE(std::round(periods), 2.0);
    juce::MemoryBlock png;
    ASSERT_TRUE(folder.file("curve.png").loadFileAsData(png));
    ASSERT_GT(png.getSize(), 8u);
    EXPECT_EQ(std::memcmp(png.getData(), "\x89PNG\r\n\x1a\n", 8), 0);

    // The kept return is the recording: measured with the probe's file it repeats everything.
    ASSERT_EQ(runTool(folder, { "signal", "-o", "@probe.wav", "--rate", "48000" }).exitCode, 0);
    const auto again =
        runTool(folder, { "measure", "@probe.wav", "--output-wav", "@return.wav", "-o", "@again.tfunc" });
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(readTable(folder.file("again.tfunc")), table);
    EXPECT_EQ(resultLines(again.out), resultLines(run.out));
    const auto kept = readWav(folder.file("return.wav"));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].size(), played.length() + static_cast<size_t>(rate));
}

const DeviceCase deviceCases[] = {
    { "softClipDelayed300ThroughNamedPorts", false, 300, throughDevice, {} },
    // Its MIDI ports come first in JACK's list: the channels count its audio ports only.
    { "asymmetricDelayed1234ThroughItsChannelsBesideMidiPorts",
      true,
      1234,
      { "capture", "--device", "device", "--play-to", "1", "--record-from", "1" },
      { "--midi", "1" } },
    // The device picks the client, the port options its ports (by short or full name).
    { "softClipThroughTheDevicesNamedPorts",
      false,
      300,
      { "capture", "--device", "device", "--connect-output", "in", "--connect-input", "device:out" },
      {} },
    // Dropouts while the tool connects and the stream starts come before the probe: the probe
    // waits until the stream runs steadily, and they do not count against the take.
    { "deviceSlowToSettleAsTheToolConnects", false, 300, throughDevice, { "--fault", "settling" } },
};

INSTANTIATE_TEST_SUITE_P(Devices, CaptureThroughJackDevice, testing::ValuesIn(deviceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One take per level, each measured and written under its level's name; a static device's
// curves agree across the levels.
TEST(CaptureAtSeveralLevels, MeasuresEachLevelAndFindsAStaticDevicesCurvesAgree)
{
    JackServer server;
    TestDevice device({ "--curve", "asymmetric", "--delay", "300", "--noise", "1e-5" });
    TempFolder folder;
    const auto run = takeUnspoilt(folder, captureArgs({ "--levels", "-12,-1", "-o", "@curve.tfunc", "--report",
                                                        "@report.json" }));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(folder.file("curve.tfunc").exists());
    EXPECT_FALSE(folder.file("report.json").exists());
    for (const auto& [level, name] : { std::pair { -12.0, "12" }, std::pair { -1.0, "1" } })
    {
        const auto report = juce::JSON::parse(folder.file(juce::String("report-at-") + name + "dBFS.json"));
        ASSERT_TRUE(report.isObject()) << name;
        EXPECT_NEAR(static_cast<double>(report["probeLevelDbfs"]), level, 0.01);
        EXPECT_TRUE(static_cast<bool>(report["static"])) << run.out;
        EXPECT_EQ(readTable(folder.file(juce::String("curve-at-") + name + "dBFS.tfunc")).size(), 16384u);
        EXPECT_NE(run.out.find("level         " + juce::String(level, 0).toStdString() + " dBFS: static, "),
                  std::string::npos)
            << run.out;
    }
    EXPECT_NE(run.err.find("capture: the probe at -12 dBFS (1 of 2)"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("level change  the curves differ by at most "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("they agree, as a static device's curves do (tolerance 0.100)\n"), std::string::npos)
        << run.out;
}

// A quiet return is measured as measure measures it, not refused: what its noise explains is a
// recording limit, with the peak to record it at.
TEST(CaptureQuietReturn, IsMeasuredAndItsNoiseNamedARecordingLimit)
{
    JackServer server;
    TestDevice device({ "--gain", "0.01", "--noise", "1e-4", "--delay", "300" });
    TempFolder folder;
    const auto run = takeUnspoilt(folder, captureArgs({ "-o", "@curve.tfunc", "--report", "@report.json" }));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("\ndevice        not judged: a recording limit, not the device's behaviour: "),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("record the return louder (its peak at least "), std::string::npos) << run.out;
    const auto report = juce::JSON::parse(folder.file("report.json"));
    ASSERT_TRUE(report.isObject());
    EXPECT_GT(report["recordingLimits"].size(), 0);
    EXPECT_TRUE(folder.file("curve.tfunc").existsAsFile());
}

//==============================================================================
struct RefusedCase
{
    const char* name;
    std::vector<std::string> device; // the test device's options
    juce::StringArray route;         // how capture reaches it
    const char* message;
    bool deviceStays = true; // the device is still there after the take
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedTake : public testing::TestWithParam<RefusedCase>
{
};

// A take that cannot be trusted: one line saying why, exit code 1, no file, the graph as it was.
TEST_P(RefusedTake, SaysWhyWritesNothingAndLeavesTheGraphAsItWas)
{
    const auto& c = GetParam();
    JackServer server;
    TempFolder folder;
    juce::StringArray args(c.route);
    args.addArray({ "-o", "@curve.tfunc", "--report", "@report.json", "--keep-recording", "@return.wav" });
    const bool dropoutExpected = std::string(c.message).find("dropout") != std::string::npos;

    // A take the machine spoilt with an xrun is taken again, with a device as new as the first.
    Finished run;
    std::string before;
    std::string after;
    for (int attempt = 1; attempt <= 3; ++attempt)
    {
        const TestDevice device(c.device);
        before = server.connections();
        run = runTool(folder, args);
        after = server.connections();
        if (dropoutExpected || !spoiltByTheMachine(run))
            break;
        std::cerr << "note: the take was spoilt by an xrun of the test machine; attempt " << attempt + 1 << std::endl;
    }
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(lastLine(run.err).find(std::string("varenne-probe capture: ") + c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("varenne-probe capture: "), run.err.rfind("varenne-probe capture: ")) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_EQ(filesIn(folder), 0);
    if (c.deviceStays)
        EXPECT_EQ(after, before);
    else
        EXPECT_EQ(after, "system:capture_1\nsystem:capture_2\nsystem:playback_1\nsystem:playback_2\n");
}

const RefusedCase refusedCases[] = {
    { "clippedReturn",
      { "--gain", "4", "--clip", "1", "--delay", "300" },
      throughDevice,
      "the return clips on JACK port device:out (peak 0.00 dBFS): lower the device's output or the interface's "
      "input gain" },
    { "wrongInputChannel",
      { "--delay", "300" },
      { "capture", "--connect-output", "device:in", "--input", "2" },
      "no return on input 2 (system:capture_2) of JACK device \"system\": it stayed silent (peak zero); check the "
      "cable" },
    { "deviceMissesACycle",
      { "--fault", "stall", "--fault-after", "1" },
      throughDevice,
      "the take is refused: 1 dropout (xrun) during it; close other programs or use a larger buffer" },
    { "deviceDeactivates",
      { "--fault", "deactivate", "--fault-after", "1" },
      throughDevice,
      "the connection from varenne-probe:out_1 to device:in was broken during the take" },
    { "deviceQuits",
      { "--fault", "quit", "--fault-after", "1" },
      throughDevice,
      "the connection from varenne-probe:out_1 to device:in was broken during the take",
      false },
};

INSTANTIATE_TEST_SUITE_P(Takes, RefusedTake, testing::ValuesIn(refusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

//==============================================================================
// A capture run in the background, stopped from outside once it has recorded for a second.
struct InterruptedTake
{
    std::optional<int> exitCode;
    std::string out, err;
};

// `interrupt` acts once the take has recorded a second; a take the machine spoilt with an xrun
// before that, or at all when the interruption can be repeated, is taken again (up to three
// times in all).
InterruptedTake interruptTake(const TempFolder& folder, const juce::StringArray& args,
                              const std::function<void(ChildProcess&)>& interrupt, bool repeatable = true)
{
    InterruptedTake result;
    for (int attempt = 1; attempt <= 3; ++attempt)
    {
        const juce::TemporaryFile out;
        const juce::TemporaryFile err;
        ChildProcess capture(toolCommand(folder, args), out.getFile(), err.getFile());
        const bool recording = ChildProcess::waitUntil(
            [&] { return err.getFile().loadFileAsString().contains("recording: 1 of") || capture.wait(0); }, 30000);
        const bool ended = capture.wait(0).has_value();
        if (recording && !ended)
            interrupt(capture);
        result.exitCode = capture.wait(20000);
        result.out = out.getFile().loadFileAsString().toStdString();
        result.err = err.getFile().loadFileAsString().toStdString();
        if (!((ended || repeatable) && result.exitCode == 1 &&
              lastLine(result.err).find("dropout") != std::string::npos))
            break;
        std::cerr << "note: the take was spoilt by an xrun of the test machine; attempt " << attempt + 1 << std::endl;
    }
    return result;
}

// Ctrl-C or a TERM in the middle of the take: the device stops, nothing is written, the
// connections go, and the exit code tells which signal it was.
TEST(CaptureInterrupted, StopsTheDeviceWritesNothingAndLeavesTheGraphAsItWas)
{
    JackServer server;
    TestDevice device({ "--delay", "300" });
    const auto before = server.connections();
    for (const int signal : { SIGINT, SIGTERM })
    {
        TempFolder folder;
        const auto take = interruptTake(folder, captureArgs({ "-o", "@curve.tfunc", "--keep-recording", "@r.wav" }),
                                        [signal](ChildProcess& capture) { capture.signal(signal); });
        ASSERT_TRUE(take.exitCode.has_value());
        EXPECT_EQ(*take.exitCode, 128 + signal) << take.err;
        EXPECT_NE(lastLine(take.err).find(std::string("varenne-probe capture: interrupted by ") +
                                          (signal == SIGINT ? "SIGINT" : "SIGTERM") +
                                          ": the device was stopped and nothing was written"),
                  std::string::npos)
            << take.err;
        EXPECT_TRUE(take.out.empty()) << take.out;
        EXPECT_EQ(filesIn(folder), 0);
        EXPECT_EQ(server.connections(), before);
    }
}

// Every port with the ports it is connected to, from jack_lsp -c.
std::map<std::string, std::set<std::string>> connectionMap(const std::string& lsp)
{
    std::map<std::string, std::set<std::string>> map;
    std::string port;
    juce::StringArray lines;
    lines.addLines(juce::String(lsp));
    for (const auto& line : lines)
    {
        if (line.isEmpty())
            continue;
        if (line.startsWith(" "))
            map[port].insert(line.trim().toStdString());
        else
            map[port = line.toStdString()];
    }
    return map;
}

// While the take runs the tool's ports carry the two connections asked for and nothing else;
// a connection someone else adds to them spoils the take.
TEST(CaptureRoute, HoldsOnlyTheNamedConnectionsAndRefusesATakeSomethingElseJoins)
{
    JackServer server;
    TestDevice device({ "--delay", "300" });
    const auto before = server.connections();
    TempFolder folder;
    std::string during;
    const auto take = interruptTake(folder, captureArgs({ "-o", "@curve.tfunc" }),
                                    [&server, &during](ChildProcess&)
                                    {
                                        during = server.connections();
                                        runToEnd({ "jack_connect", "system:capture_1", "varenne-probe:in_1" });
                                    });
    const auto map = connectionMap(during);
    ASSERT_EQ(map.count("varenne-probe:in_1"), 1u) << during;
    EXPECT_EQ(map.at("varenne-probe:in_1"), std::set<std::string> { "device:out" }) << during;
    EXPECT_EQ(map.at("varenne-probe:out_1"), std::set<std::string> { "device:in" }) << during;
    EXPECT_EQ(map.at("system:playback_1"), std::set<std::string> {}) << during;
    EXPECT_EQ(map.at("system:capture_1"), std::set<std::string> {}) << during;

    ASSERT_TRUE(take.exitCode.has_value());
    EXPECT_EQ(*take.exitCode, 1);
    EXPECT_NE(lastLine(take.err).find("varenne-probe capture: something connected system:capture_1 to "
                                      "varenne-probe:in_1 during the take"),
              std::string::npos)
        << take.err;
    EXPECT_EQ(filesIn(folder), 0);
    EXPECT_EQ(server.connections(), before);
}

// The server itself goes away in the middle of the take.
TEST(CaptureServerStops, RefusesTheTakeAndWritesNothing)
{
    JackServer server;
    TestDevice device({ "--delay", "300" });
    TempFolder folder;
    const auto take = interruptTake(
        folder, captureArgs({ "-o", "@curve.tfunc" }), [&server](ChildProcess&) { server.stop(); }, false);
    ASSERT_TRUE(take.exitCode.has_value());
    EXPECT_EQ(*take.exitCode, 1);
    EXPECT_NE(lastLine(take.err).find("varenne-probe capture: the JACK server stopped during the take"),
              std::string::npos)
        << take.err;
    EXPECT_TRUE(take.out.empty()) << take.out;
    EXPECT_EQ(filesIn(folder), 0);
}

//==============================================================================
// Failures found before any audio runs: one line, no file, the graph untouched.
TEST(CaptureRequest, IsRefusedBeforeTheTakeWhenTheServerCannotServeIt)
{
    JackServer server;
    TestDevice device({ "--midi", "1" });
    const auto before = server.connections();
    const struct
    {
        juce::StringArray args;
        const char* message;
    } cases[] = {
        { { "capture", "--device", "device", "--play-to", "2", "--record-from", "1", "-o", "@c.tfunc" },
          "JACK device \"device\" has 1 audio output (and 1 that is not audio); --play-to 2 is not one of them" },
        { { "capture", "--device", "device", "--connect-output", "nowhere", "--record-from", "1", "-o", "@c.tfunc" },
          "no JACK port \"nowhere\" (--connect-output) of JACK device \"device\"" },
        { { "capture", "--device", "device", "--connect-output", "MIDI in", "--record-from", "1", "-o", "@c.tfunc" },
          "--connect-output MIDI in: not an audio port" },
        { { "capture", "--device", "device", "--connect-output", "system:playback_1", "--connect-input",
            "system:capture_1", "-o", "@c.tfunc" },
          "--device device is the client of neither end: --connect-output system:playback_1 and --connect-input "
          "system:capture_1 belong to other JACK devices" },
        { captureArgs({ "--rate", "44100", "-o", "@c.tfunc" }),
          "the JACK server runs at 48000 Hz, not at 44100 Hz: leave --rate out, or restart the server at that rate" },
        { { "capture", "--connect-output", "nowhere:in", "--connect-input", "device:out", "-o", "@c.tfunc" },
          "no JACK port \"nowhere:in\" (--connect-output)" },
        { { "capture", "--connect-output", "device:out", "--connect-input", "device:out", "-o", "@c.tfunc" },
          "--connect-output device:out: the probe needs a port that receives audio (an input port)" },
        { { "capture", "--output", "3", "--input", "1", "-o", "@c.tfunc" },
          "JACK device \"system\" has 2 outputs; --play-to 3 is not one of them" },
        { { "capture", "--device", "gone", "--output", "1", "--input", "1", "-o", "@c.tfunc" },
          "no JACK device \"gone\" with outputs (JACK devices: " },
    };
    for (const auto& c : cases)
    {
        TempFolder folder;
        const auto run = runTool(folder, c.args);
        EXPECT_EQ(run.exitCode, 1) << c.message;
        EXPECT_EQ(run.err.rfind(std::string("varenne-probe capture: ") + c.message, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_EQ(filesIn(folder), 0);
    }
    EXPECT_EQ(server.connections(), before);
}

// Without a JACK server and with no ALSA device, each way to ask fails with one clear line.
TEST(CaptureWithoutAudio, SaysThatNoServerRunsAndNoAlsaDeviceExists)
{
    setenv("JACK_DEFAULT_SERVER", ("varenne-test-none-" + std::to_string(getpid())).c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    const NoAlsaDevices noAlsa;
    const struct
    {
        juce::StringArray args;
        const char* message;
    } cases[] = {
        { { "capture", "--output", "1", "--input", "1", "-o", "@c.tfunc" },
          "no ALSA device found: this machine has no sound card that ALSA can open, and no JACK server is running" },
        { { "capture", "--api", "alsa", "--output", "1", "--input", "1", "-o", "@c.tfunc", "--keep-recording",
            "@r.wav" },
          "no ALSA device found: this machine has no sound card that ALSA can open" },
        { { "capture", "--api", "jack", "--output", "1", "--input", "1", "-o", "@c.tfunc" },
          "no JACK server is running (server \"varenne-test-none-" },
        { captureArgs({ "-o", "@c.tfunc" }), "no JACK server is running (server \"varenne-test-none-" },
    };
    for (const auto& c : cases)
    {
        TempFolder folder;
        const auto run = runTool(folder, c.args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err.rfind(std::string("varenne-probe capture: ") + c.message, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_EQ(filesIn(folder), 0);
    }
    unsetenv("JACK_DEFAULT_SERVER");
}

//==============================================================================
TEST(DevicesCommand, ListsTheJackClientsWithTheirChannelsAndSaysWhenAlsaHasNone)
{
    JackServer server;
    TestDevice device({});
    TestDevice host({ "--midi", "1" }, "host");
    const NoAlsaDevices noAlsa;
    const auto before = server.connections();
    TempFolder folder;
    const auto run = runTool(folder, { "devices" });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;
    const auto server_ = std::string(std::getenv("JACK_DEFAULT_SERVER"));
    EXPECT_NE(run.out.find("JACK (server \"" + server_ + "\", 48000 Hz, 2048 samples per block)\n"), std::string::npos)
        << run.out;
    EXPECT_NE(
        run.out.find("  system\n    outputs: 1 playback_1, 2 playback_2\n    inputs:  1 capture_1, 2 capture_2\n"),
        std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("  device\n    outputs: 1 in\n    inputs:  1 out\n"), std::string::npos) << run.out;
    // MIDI ports have no number: the numbers are those --play-to and --record-from take.
    EXPECT_NE(run.out.find("  host\n    outputs: 1 in; not audio: MIDI in\n    inputs:  1 out; not audio: MIDI out\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("ALSA\n  no devices: this machine has no sound card that ALSA can open\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(server.connections(), before);
}

// Through JUCE's ALSA device: the stream runs, and a silent input is a missing return.
TEST(CaptureOnAlsa, PlaysThroughTheDeviceAndRefusesWhatItCannotDo)
{
    const AlsaConfiguration alsa(alsaNullDevice);
    const juce::StringArray device { "capture", "--api", "alsa", "--device", "Null test device" };
    const struct
    {
        juce::StringArray args;
        const char* message;
    } cases[] = {
        { { "--output", "2", "--input", "3" },
          "no return on input 3 of ALSA device \"Null test device\": it stayed silent (peak zero); check the cable" },
        { { "--output", "1", "--input", "1", "--rate", "50000" },
          "ALSA device \"Null test device\" does not run at 50000 Hz (it runs at 8000, 11025, " },
        { { "--output", "257", "--input", "1" },
          "ALSA device \"Null test device\" has 256 outputs; --play-to 257 is not one of them" },
        { { "--output", "1", "--input", "1", "--connect-input", "x:y" }, "give --record-from N or --connect-input PORT" },
    };
    for (const auto& c : cases)
    {
        TempFolder folder;
        juce::StringArray args(device);
        args.addArray(c.args);
        args.addArray({ "-o", "@c.tfunc", "--keep-recording", "@r.wav" });
        const auto run = runTool(folder, args);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_NE(lastLine(run.err).find(std::string("varenne-probe capture: ") + c.message), std::string::npos)
            << run.err;
        EXPECT_EQ(run.err.find("varenne-probe capture: "), run.err.rfind("varenne-probe capture: ")) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_EQ(filesIn(folder), 0);
    }
}

TEST(DevicesCommand, ListsAnAlsaDeviceWithItsChannelsAndRates)
{
    const AlsaConfiguration alsa(alsaNullDevice);
    TempFolder folder;
    const auto run = runTool(folder, { "devices", "--api", "alsa" });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "ALSA\n  Null test device\n    outputs: 1 .. 256\n    inputs:  1 .. 256\n    rates:   8000, "
                       "11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200, 96000, 128000, 176400, "
                       "192000, 256000, 352800, 384000, 512000, 705600, 768000 Hz\n");
}

TEST(DevicesCommand, SaysSoWhenNoJackServerRuns)
{
    setenv("JACK_DEFAULT_SERVER", "varenne-test-absent", 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    TempFolder folder;
    const auto run = runTool(folder, { "devices", "--api", "jack" });
    unsetenv("JACK_DEFAULT_SERVER");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;
    EXPECT_EQ(run.out, "JACK\n  no server running (server \"varenne-test-absent\"): start JACK, or a PipeWire "
                       "session with its JACK support, to list its devices\n");
}
} // namespace
