// SPDX-License-Identifier: GPL-3.0-or-later
// Recordings arrive as WAV, AIFF or FLAC, at any rate and bit depth: the curve must not
// depend on the container.
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tool_test;

TEST(AudioFormats, WavAiffAndFlacRecordingsGiveTheSameCurve)
{
    TempFolder folder;
    const auto recording = record(
        sine(97.0, 0.9), [](double x) { return std::tanh(2.0 * x); }, 20000);

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    struct Case
    {
        juce::AudioFormat* format;
        const char* name;
        double sampleRate;
        int bits;
    };
    const Case cases[] = {
        { &wav, "in.wav", 48000.0, 32 },
        { &aiff, "in.aiff", 44100.0, 24 },
        { &flac, "in.flac", 96000.0, 24 },
        { &wav, "in16.wav", 22050.0, 16 },
    };

    std::vector<std::vector<double>> curves;
    for (const auto& c : cases)
    {
        writeAudio(*c.format, folder.file(c.name), { recording.x, recording.y }, c.sampleRate, c.bits);
        const auto out = folder.file(juce::String(c.name) + ".tfunc");
        const auto run = runInProcess(
            { "measure", folder.file(c.name).getFullPathName(), "-o", out.getFullPathName(), "--length", "16k" });
        ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
        curves.push_back(readTable(out));
    }

    // 24-bit quantisation moves samples by about 6e-8 of full scale; 16-bit by about 1.5e-5,
    // which the smoothed curve follows to well within ten times that.
    const double tolerance[] = { 0.0, 1e-5, 1e-5, 2e-4 };
    for (size_t k = 1; k < curves.size(); ++k)
    {
        double worst = 0.0;
        for (size_t i = 0; i < curves[0].size(); ++i)
            worst = std::max(worst, std::abs(curves[k][i] - curves[0][i]));
        EXPECT_LT(worst, tolerance[k]) << cases[k].name;
    }
}
