// SPDX-License-Identifier: GPL-3.0-or-later
// Every failure ends with one line on stderr, a non-zero exit code and no output written.
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tool_test;

namespace
{
// Lies between the two capture lengths the cases use: 16k (16384 samples) fits, 32k (32768) does
// not. Expected messages spell out 17000, or the 16500 derived from it, so they change with this
// value.
constexpr size_t goodLength = 17000;

// Each entry holds a name, the command line, the expected exit code and a piece of the expected
// message. Code 2 goes with a command line that is wrong in itself, such as --smoothing 0; code 1
// with files or recordings that cannot serve, such as a silent channel. A leading @ marks a file
// in the test's folder, which folder.resolve() turns into a path.
const FailureCase errorCases[] = {
    { "missingInput", { "measure", "@absent.wav", "-o", "@out.tfunc" }, 1, "absent.wav: no such file" },
    { "notAudio", { "measure", "@text.wav", "-o", "@out.tfunc" }, 1, "cannot be read as a WAV, AIFF or FLAC file" },
    { "monoWithoutOutputWav", { "measure", "@mono.wav", "-o", "@out.tfunc" }, 1, "has 1 channel, needs 2" },
    { "tooShort",
      { "measure", "@short.wav", "-o", "@out.tfunc", "--length", "32k" },
      1,
      "capture length 32k needs 32768 samples, the recording has 17000" },
    { "silentX",
      { "measure", "@silentX.wav", "-o", "@out.tfunc", "--length", "16k" },
      1,
      "silentX.wav channel 1 (X) is silent" },
    { "silentY",
      { "measure", "@silentY.wav", "-o", "@out.tfunc", "--length", "16k" },
      1,
      "silentY.wav channel 2 (Y) is silent" },
    { "differentRates",
      { "measure", "@mono.wav", "--output-wav", "@mono44k.wav", "-o", "@out.tfunc" },
      1,
      "Hz: record both at one rate (a probe for the return's rate: varenne-probe signal --rate 44100)" },
    { "outputFolderMissing",
      { "measure", "@good.wav", "-o", "@nowhere/out.tfunc", "--length", "16k" },
      1,
      "does not exist" },
    { "outputIsAFolder", { "measure", "@good.wav", "-o", "@folder", "--length", "16k" }, 1, "it is a folder" },
    { "plotFolderMissingKeepsTheCurve",
      { "measure", "@good.wav", "-o", "@keep.tfunc", "--plot", "@nowhere/p.png", "--length", "16k" },
      1,
      "does not exist" },
    { "unknownOption", { "measure", "@good.wav", "-o", "@out.tfunc", "--bogus" }, 2, "unknown option --bogus" },
    { "smoothingOutOfRange",
      { "measure", "@good.wav", "-o", "@out.tfunc", "--smoothing", "0" },
      2,
      "--smoothing: 0 is outside 1 .. 100" },
    { "unknownMethod",
      { "measure", "@good.wav", "-o", "@out.tfunc", "--method", "median" },
      2,
      "--method: 'median' is not one of auto, mean, odr" },
    { "latencyOutOfRange",
      { "measure", "@good.wav", "-o", "@out.tfunc", "--latency-y", "-3" },
      2,
      "--latency-y: -3 is outside 0 .. 1e+07" },
    { "latencyBeyondTheRecording",
      { "measure", "@good.wav", "-o", "@out.tfunc", "--latency-x", "900000", "--length", "16k" },
      1,
      "Y ends before the samples of X it should hold" },
    { "startAndNewest",
      { "measure", "@good.wav", "-o", "@out.tfunc", "--start", "1", "--newest" },
      2,
      "--start pins the measured window and --newest takes the newest samples" },
    { "startBeyondTheEnd",
      { "measure", "@good.wav", "-o", "@out.tfunc", "--start", "600", "--length", "16k" },
      1,
      "--start 600.000 s leaves 0 samples, the capture needs 16384" },
    { "missingChannel",
      { "measure", "@good.wav", "-o", "@out.tfunc", "--y-channel", "5" },
      1,
      "good.wav: has 2 channels, no channel 5 (channels count from 1)" },
    { "channelZero",
      { "measure", "@good.wav", "-o", "@out.tfunc", "--x-channel", "0" },
      2,
      "--x-channel: channels count from 1 (the first channel is 1)" },
    { "measureWithoutOutput", { "measure", "@good.wav" }, 2, "measure needs -o CURVE.tfunc" },
    { "infoOnANonPreset",
      { "info", "@text.wav" },
      1,
      "text.wav: is not a transfer-function file: it does not hold a curve that Varenne Probe writes (.tfunc)" },
    { "measureWithTooManyRecordings",
      { "measure", "@good.wav", "@good.wav", "-o", "@out.tfunc" },
      2,
      "measure needs exactly one recording IN, 2 given: varenne-probe measure IN [--output-wav OUT] -o CURVE.tfunc "
      "[options]" },
    { "infoOnMissingFile", { "info", "@absent.tfunc" }, 1, "no such file" },
    { "applySilence", { "apply", "@keep.tfunc", "@silentMono.wav", "-o", "@out.wav" }, 1, "the input is silent" },
    { "plotBadSize", { "plot", "@keep.tfunc", "-o", "@out.png", "--size", "wide" }, 2, "is not WIDTHxHEIGHT" },
    { "unknownCommand", { "calibrate" }, 2, "unknown command 'calibrate'" },
};

// Parameterised for the table above, and also the base of the TEST_F tests below, which have no
// parameter and so must not call GetParam(). GoogleTest builds a new fixture for each test, so no
// case sees files left by another.
class ErrorPaths : public testing::TestWithParam<FailureCase>
{
protected:
    // Writes the inputs the cases name, then one curve file, and takes the snapshots last, so that
    // expectNothingWritten() compares against the state just before the command under test.
    void SetUp() override
    {
        const auto tone = sine(97.0);
        const auto good = record(
            tone, [](double x) { return std::tanh(2.0 * x); }, goodLength);
        const std::vector<double> silence(goodLength, 0.0);
        writeWav(folder.file("good.wav"), { good.x, good.y });
        writeWav(folder.file("short.wav"), { good.x, good.y });
        writeWav(folder.file("mono.wav"), { good.x });
        // Same number of samples as mono.wav, so the pair differs in rate and not in length.
        writeWav(folder.file("mono44k.wav"), { good.y }, 44100.0);
        // One silent channel per file, so that the message has to name the right one, X or Y.
        writeWav(folder.file("silentX.wav"), { silence, good.y });
        writeWav(folder.file("silentY.wav"), { good.x, silence });
        writeWav(folder.file("silentMono.wav"), { silence });
        folder.file("text.wav").replaceWithText("not audio");
        folder.file("folder").createDirectory();
        // A real curve file standing for an earlier result that a failure must not touch.
        ASSERT_EQ(runInProcess({ "measure", folder.file("good.wav").getFullPathName(), "-o",
                                 folder.file("keep.tfunc").getFullPathName(), "--length", "16k" })
                      .exitCode,
                  0);
        folder.file("keep.tfunc").loadFileAsData(keptBytes);
        // Files a test adds after this point count as written by the command in
        // expectNothingWritten().
        namesAfterSetUp = fileNames();
    }

    // The checks are EXPECTs, so a run that leaves several traces reports them together. The last
    // one, comparing names, also catches files not listed here, such as a temporary one beside the
    // output.
    void expectNothingWritten() const
    {
        juce::MemoryBlock now;
        folder.file("keep.tfunc").loadFileAsData(now);
        EXPECT_EQ(now, keptBytes) << "an earlier result was changed";
        for (const auto* name : { "out.tfunc", "out.wav", "out.png" })
            EXPECT_FALSE(folder.file(name).exists()) << name;
        // No temporary file is left behind either.
        EXPECT_EQ(folder.file("folder").getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
        EXPECT_EQ(fileNames(), namesAfterSetUp);
    }

    // Lists plain files directly in the test's folder, so the subfolder is left out and its
    // content needs the separate check above. Sorting makes two listings comparable, because the
    // order in which a directory is read is not fixed.
    juce::StringArray fileNames() const
    {
        juce::StringArray names;
        for (const auto& f :
             folder.file("good.wav").getParentDirectory().findChildFiles(juce::File::findFiles, false, "*"))
            names.add(f.getFileName());
        names.sort(false);
        return names;
    }

    TempFolder folder;
    juce::MemoryBlock keptBytes;
    juce::StringArray namesAfterSetUp;
};

TEST_P(ErrorPaths, FailWithOneLineAndWriteNothing)
{
    const auto& c = GetParam();
    // The arguments are resolved here and not in the table, because the folder exists only once
    // the fixture does.
    const auto run = runInProcess(folder.resolve(c.args));
    expectFailure(run, c);
    expectNothingWritten();
}

// The case's name becomes the end of the test's name, as in
// Cases/ErrorPaths.FailWithOneLineAndWriteNothing/tooShort. GoogleTest accepts only unique names
// of letters, digits and underscores here.
INSTANTIATE_TEST_SUITE_P(Cases, ErrorPaths, testing::ValuesIn(errorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The same through the built executable: its exit code and stderr are what scripts see.
TEST_F(ErrorPaths, ExecutableExitsNonZeroWithTheMessageOnStderr)
{
    const auto run = runExecutable(folder.resolve({ "measure", "@short.wav", "-o", "@out.tfunc", "--length", "32k" }));
    EXPECT_EQ(run.exitCode, 1);
    // Compares the whole of stderr, where the table's tooShort case gives only the end of the
    // message: an extra line or a missing newline fails here.
    EXPECT_EQ(run.err, "varenne-probe measure: the recording is too short: capture length 32k needs 32768 samples, "
                       "the recording has 17000\n");
    expectNothingWritten();
}

// Different lengths are no error: the common part is measured, with a warning.
TEST_F(ErrorPaths, DifferentLengthsUseTheCommonLengthAndWarn)
{
    const auto x = readWav(folder.file("good.wav"))[0];
    auto y = readWav(folder.file("good.wav"))[1];
    // Leaves 16500 samples, still enough for the 16384 of --length 16k; cutting more than 616
    // would make the recording too short.
    y.resize(goodLength - 500);
    writeWav(folder.file("y.wav"), { y });
    // mono.wav holds the X of good.wav at its full 17000 samples, so Y is the shorter side.
    const auto run = runInProcess(
        folder.resolve({ "measure", "@mono.wav", "--output-wav", "@y.wav", "-o", "@out.tfunc", "--length", "16k" }));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("warning: mono.wav has 17000 samples and y.wav has 16500; using the first 16500"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find("16500 samples"), std::string::npos) << run.out;
    EXPECT_TRUE(folder.file("out.tfunc").existsAsFile());
}
} // namespace
