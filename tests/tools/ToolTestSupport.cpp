// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToolTestSupport.h"

#include "commands/Cli.h"
#include "TestHome.h"
#include "audio_files/AudioFileReader.h"
#include "audio_files/FloatWav.h"
#include "presets/PresetCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace tool_test
{
// Time is counted in samples, so hz is divided by the fixed 48000: sine(1000) repeats every 48
// samples.
Signal sine(double hz, double amplitude)
{
    return [hz, amplitude](double t) { return amplitude * std::sin(2.0 * M_PI * hz * t / 48000.0); };
}

// The device is applied to the already delayed signal, which works because a Device has no memory
// of earlier samples.
Recorded record(const Signal& signal, const Device& device, size_t length, double xDelay, double yDelay)
{
    Recorded r;
    r.x.resize(length);
    r.y.resize(length);
    for (size_t n = 0; n < length; ++n)
    {
        const double t = static_cast<double>(n);
        // Delays are subtracted before the signal is evaluated, so there is no interpolation and
        // no silent lead-in: with xDelay 2.5, x[0] is the signal at time -2.5.
        r.x[n] = signal(t - xDelay);
        r.y[n] = device(signal(t - yDelay));
    }
    return r;
}

// Inside this process's own home: parallel test processes never pick the same folder.
TempFolder::TempFolder() : folder(testHome().getNonexistentChildFile("tool-test", ""))
{
    // getNonexistentChildFile only picks a free name. The folder must be created at once, or a
    // second TempFolder could pick the same one.
    folder.createDirectory();
}

// Only a leading "@" counts: "@a.wav" becomes a full path in the folder, while "--out=@a.wav"
// passes through unchanged. The file need not exist, so output names work too.
juce::StringArray TempFolder::resolve(const juce::StringArray& args) const
{
    juce::StringArray resolved;
    for (const auto& a : args)
        resolved.add(a.startsWith("@") ? folder.getChildFile(a.substring(1)).getFullPathName() : a);
    return resolved;
}

// GoogleTest finds this by argument-dependent lookup and prints the case's name for the parameter.
void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

void expectFailure(const CliRun& run, const FailureCase& c)
{
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // rfind with start position 0 can match only at index 0, so this is a prefix test.
    EXPECT_EQ(run.err.rfind("varenne-probe", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
}

TempFolder::~TempFolder()
{
    folder.deleteRecursively();
}

// ASSERT_TRUE leaves only this function; the calling test carries on after a failed write.
void writeWav(const juce::File& file, const std::vector<std::vector<double>>& channels, double sampleRate)
{
    const auto data = audio_files::encodeFloatWav(channels, sampleRate);
    ASSERT_TRUE(file.replaceWithData(data.getData(), data.getSize()));
}

// Needs at least one channel, and no channel shorter than the first, whose length sets the buffer
// size.
void writeAudio(juce::AudioFormat& format, const juce::File& file, const std::vector<std::vector<double>>& channels,
                double sampleRate, int bits)
{
    const int numChannels = static_cast<int>(channels.size());
    juce::AudioBuffer<float> buffer(numChannels, static_cast<int>(channels.front().size()));
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(c, i, static_cast<float>(channels[static_cast<size_t>(c)][static_cast<size_t>(i)]));
    // JUCE opens an existing file for writing at its end, so an old file has to go first or the
    // new data would follow it.
    file.deleteFile();
    auto stream = file.createOutputStream();
    ASSERT_NE(stream, nullptr);
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(stream.get(), sampleRate, static_cast<unsigned int>(numChannels), bits, {}, 0));
    ASSERT_NE(writer, nullptr) << format.getFormatName();
    // The writer takes the stream over only when its creation succeeds, so the release has to wait
    // until after the null check.
    stream.release(); // the writer owns it now
    ASSERT_TRUE(writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples()));
}

std::vector<std::vector<double>> readWav(const juce::File& file)
{
    audio_files::AudioFileReader reader(file);
    return reader.read(0, reader.getLength());
}

CliRun runInProcess(const juce::StringArray& args)
{
    std::ostringstream out;
    std::ostringstream err;
    CliRun run;
    run.exitCode = varenne_cli::runCli(args, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

CliRun runExecutable(const juce::StringArray& args)
{
    // stderr goes to a file so the two streams stay apart.
    const juce::TemporaryFile errFile;
    // In sh -c, the first word after the script becomes $0, here the executable, and the rest
    // become "$@", so arguments need no quoting. exec replaces the shell, so the exit code is the
    // program's own.
    juce::StringArray command { "/bin/sh", "-c", "exec \"$0\" \"$@\" 2>\"$ERRFILE\"", VARENNE_PROBE_EXECUTABLE };
    command.addArray(args);
    const juce::String errPath = errFile.getFile().getFullPathName();
    // The child inherits the environment; ERRFILE is passed through setenv for this call only.
    setenv("ERRFILE", errPath.toRawUTF8(), 1);
    juce::ChildProcess process;
    CliRun run;
    // A failed start returns the default exit code -1 with empty output.
    if (!process.start(command, juce::ChildProcess::wantStdOut))
        return run;
    // Reading comes before waiting: a child that fills the stdout pipe would otherwise block and
    // never finish.
    run.out = process.readAllProcessOutput().toStdString();
    process.waitForProcessToFinish(120000);
    run.exitCode = static_cast<int>(process.getExitCode());
    run.err = errFile.getFile().loadFileAsString().toStdString();
    return run;
}

// EXPECT is used since ASSERT needs a void function; after a failure the test goes on with
// whatever table the decoder left.
std::vector<double> readTable(const juce::File& file)
{
    juce::MemoryBlock data;
    EXPECT_TRUE(file.loadFileAsData(data)) << file.getFullPathName();
    const auto decoded = decodePresetData(data.getData(), data.getSize());
    EXPECT_TRUE(decoded.success) << decoded.errorMessage;
    return decoded.decodedTable;
}

// Maps 0 .. n-1 evenly onto -1 .. 1 and needs n of at least 2. For n = 5, i = 0, 2, 4 give -1, 0,
// 1.
double gridInput(size_t i, size_t n)
{
    return 2.0 * static_cast<double>(i) / static_cast<double>(n - 1) - 1.0;
}
} // namespace tool_test
