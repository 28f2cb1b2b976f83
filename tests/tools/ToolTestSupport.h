// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <functional>
#include <string>
#include <vector>

namespace tool_test
{
// A device under test: a static curve y = f(x).
using Device = std::function<double(double)>;

// A test signal as a function of (fractional) sample time, so a delayed copy is exact.
using Signal = std::function<double(double t)>;

// A sine of the given frequency and amplitude at 48 kHz.
Signal sine(double hz, double amplitude = 1.0);

// X = signal(n - xDelay), Y = device(signal(n - yDelay)) for n = 0 .. length-1.
struct Recorded
{
    std::vector<double> x;
    std::vector<double> y;
};
Recorded record(const Signal& signal, const Device& device, size_t length, double xDelay = 0.0, double yDelay = 0.0);

// A fresh folder under the system temp folder, deleted with the object.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    juce::File file(const juce::String& name) const { return folder.getChildFile(name); }

    // The arguments with each "@name" replaced by the path of that file in this folder.
    juce::StringArray resolve(const juce::StringArray& args) const;

private:
    juce::File folder;
};

// Writes a 32-bit float WAV at 48 kHz with the given channels.
void writeWav(const juce::File& file, const std::vector<std::vector<double>>& channels, double sampleRate = 48000.0);

// Writes the channels with the given format (WAV, AIFF, FLAC) and bit depth.
void writeAudio(juce::AudioFormat& format, const juce::File& file, const std::vector<std::vector<double>>& channels,
                double sampleRate, int bits);

std::vector<std::vector<double>> readWav(const juce::File& file);

struct CliRun
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a command line in-process, on this (message) thread.
CliRun runInProcess(const juce::StringArray& args);

// Runs the built executable.
CliRun runExecutable(const juce::StringArray& args);

// A command line that must fail: its exit code and a part of its one-line message.
struct FailureCase
{
    const char* name;
    juce::StringArray args; // "@name" stands for a file in the test folder
    int exitCode;
    const char* message;
};
void PrintTo(const FailureCase& c, std::ostream* os);

// The run failed as the case says: its exit code, one line on stderr starting with the
// program's name and holding the message, nothing on stdout.
void expectFailure(const CliRun& run, const FailureCase& c);

// Reads a .tfunc file with the plug-in's decoder; fails the test when it cannot.
std::vector<double> readTable(const juce::File& file);

// Input of table entry i.
double gridInput(size_t i, size_t n);
} // namespace tool_test
