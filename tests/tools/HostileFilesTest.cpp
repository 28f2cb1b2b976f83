// SPDX-License-Identifier: GPL-3.0-or-later
// The files people really hand the tool: damaged or half-copied recordings, headers that lie,
// outputs that name an input or something that is not a file, curves that hold garbage, text
// in the wrong encoding. Each ends with one line on stderr and a non-zero exit code; every file
// in the folder stays exactly as it was and nothing is written.
#include "ToolTestSupport.h"
#include "presets/ArtistSettings.h"
#include "presets/PresetCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace tool_test;

namespace
{
constexpr size_t goodLength = 17000;

void writeBytes(const juce::File& file, const juce::MemoryBlock& bytes)
{
    ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize())) << file.getFullPathName();
}

juce::MemoryBlock bytesOf(const juce::File& file)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE(file.loadFileAsData(bytes)) << file.getFullPathName();
    return bytes;
}

// The first `fraction` of a file, as a copy that did not finish would leave it.
void truncateTo(const juce::File& file, double fraction)
{
    const auto bytes = bytesOf(file);
    writeBytes(file, juce::MemoryBlock(bytes.getData(), static_cast<size_t>(bytes.getSize() * fraction)));
}

// Sets the size field of the WAV's "data" chunk.
void claimWavDataBytes(const juce::File& file, juce::uint32 size)
{
    auto bytes = bytesOf(file);
    auto* data = static_cast<char*>(bytes.getData());
    int at = -1;
    for (int i = 12; i + 8 <= static_cast<int>(bytes.getSize()) && at < 0; ++i)
        if (std::memcmp(data + i, "data", 4) == 0)
            at = i;
    ASSERT_GE(at, 0);
    for (int k = 0; k < 4; ++k)
        data[at + 4 + k] = static_cast<char>((size >> (8 * k)) & 0xff);
    writeBytes(file, bytes);
}

// Sets the 36-bit total-samples field of a FLAC file's stream information.
void claimFlacFrames(const juce::File& file, juce::uint64 frames)
{
    auto bytes = bytesOf(file);
    auto* data = static_cast<unsigned char*>(bytes.getData());
    ASSERT_EQ(std::memcmp(data, "fLaC", 4), 0);
    // "fLaC", a 4-byte block header, then 10 bytes of block and frame sizes: the next 64 bits
    // are rate (20), channels (3), bits (5) and total samples (36).
    juce::uint64 field = 0;
    for (int k = 0; k < 8; ++k)
        field = (field << 8) | data[18 + k];
    field = (field & ~((juce::uint64(1) << 36) - 1)) | frames;
    for (int k = 7; k >= 0; --k, field >>= 8)
        data[18 + k] = static_cast<unsigned char>(field & 0xff);
    writeBytes(file, bytes);
}

// Flips bytes in the middle of the file: frames there no longer pass their checksums.
void garble(const juce::File& file)
{
    auto bytes = bytesOf(file);
    auto* data = static_cast<unsigned char*>(bytes.getData());
    for (size_t i = bytes.getSize() / 2; i < bytes.getSize() / 2 + 64; ++i)
        data[i] ^= 0x5a;
    writeBytes(file, bytes);
}

juce::MemoryBlock presetWith(double value, size_t at)
{
    std::vector<double> table(static_cast<size_t>(kPresetTableSize), 0.5);
    table[at] = value;
    return encodePreset(table, "Test").fileData;
}

// What a folder holds: each name with its kind and, for regular files, its bytes.
std::map<juce::String, juce::String> snapshot(const juce::File& folder)
{
    std::map<juce::String, juce::String> entries;
    for (const auto& f : folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
    {
        struct stat info
        {
        };
        ::lstat(f.getFullPathName().toRawUTF8(), &info);
        juce::String description(static_cast<int>(info.st_mode & S_IFMT));
        if (S_ISREG(info.st_mode))
            description << " " << bytesOf(f).toBase64Encoding();
        else if (S_ISLNK(info.st_mode))
            description << " -> " << f.getLinkedTarget().getFullPathName();
        entries[f.getFileName()] = description;
    }
    return entries;
}

const FailureCase hostileCases[] = {
    // Headers that claim more than the file holds, and files cut short.
    { "wavClaiming2GB",
      { "measure", "@claims2GB.wav", "-o", "@out.tfunc", "--length", "16k" },
      1,
      "claims2GB.wav: is cut short: its header claims 268435454 frames, but the file holds 17000" },
    { "applyWavClaiming2GB",
      { "apply", "@keep.tfunc", "@claims2GB.wav", "-o", "@out.wav" },
      1,
      "claims2GB.wav: is cut short: its header claims 268435454 frames" },
    { "flacClaiming2To34Frames",
      { "measure", "@huge.flac", "-o", "@out.tfunc", "--length", "16k" },
      1,
      "huge.flac: is damaged or cut short: its stream information claims 17179869184 frames" },
    { "wavCutShort",
      { "measure", "@cut.wav", "-o", "@out.tfunc", "--length", "16k" },
      1,
      "cut.wav: is cut short: its header claims 17000 frames, but the file holds 10" },
    { "aiffCutShort",
      { "measure", "@cut.aiff", "-o", "@out.tfunc", "--length", "16k" },
      1,
      "cut.aiff: is cut short: its header claims 17000 frames, but the file holds" },
    { "flacCutShort",
      { "measure", "@cut.flac", "-o", "@out.tfunc", "--length", "16k" },
      1,
      "cut.flac: is damaged or cut short: its stream information claims 17000 frames" },
    { "flacThatDoesNotDecode",
      { "measure", "@garbled.flac", "-o", "@out.tfunc", "--length", "16k" },
      1,
      "garbled.flac: is damaged or cut short" },
    { "applyFlacCutShort", { "apply", "@keep.tfunc", "@cut.flac", "-o", "@out.wav" }, 1, "cut.flac: is damaged" },
    { "wavWithAHugeMetadataChunk",
      { "measure", "@hugeChunk.wav", "-o", "@out.tfunc", "--length", "16k" },
      1,
      "hugeChunk.wav: is damaged: its 'bext' chunk claims 4294967040 bytes, but only" },
    { "inputIsAFifo", { "measure", "@fifo", "-o", "@out.tfunc" }, 1, "fifo: cannot be read, it is a FIFO" },
    { "curveIsAFifo", { "info", "@fifo" }, 1, "fifo: cannot be read, it is a FIFO" },

    // Outputs that would destroy an input or are not regular files.
    { "measureOverItsRecording",
      { "measure", "@good.wav", "-o", "@good.wav", "--length", "16k" },
      1,
      "good.wav: will not write over an input of this command" },
    { "plotOverTheRecording",
      { "measure", "@good.wav", "-o", "@out.tfunc", "--plot", "@good.wav" },
      1,
      "good.wav: will not write over an input of this command" },
    { "applyOverItsInput",
      { "apply", "@keep.tfunc", "@good.wav", "-o", "@good.wav" },
      1,
      "good.wav: will not write over an input of this command" },
    { "applyOverItsCurve",
      { "apply", "@keep.tfunc", "@good.wav", "-o", "@keep.tfunc" },
      1,
      "keep.tfunc: will not write over an input of this command" },
    { "outputIsAHardLinkToTheInput",
      { "measure", "@good.wav", "-o", "@hard.wav", "--length", "16k" },
      1,
      "hard.wav: will not write over an input of this command (" },
    { "outputIsASymlinkToTheInput",
      { "measure", "@good.wav", "-o", "@link.wav", "--length", "16k" },
      1,
      "link.wav: will not write over a symbolic link" },
    { "curveAndPlotNameOneFile",
      { "measure", "@good.wav", "-o", "@out.tfunc", "--plot", "@out.tfunc" },
      1,
      "out.tfunc: named for two outputs" },
    { "outputIsAFifo",
      { "measure", "@good.wav", "-o", "@fifo", "--length", "16k" },
      1,
      "fifo: will not write over a FIFO" },
    { "outputIsADevice", { "plot", "@keep.tfunc", "-o", "/dev/null" }, 1, "/dev/null: will not write over a device" },

    // Curves holding what no measurement produces, and files far larger than any curve.
    { "applyNaNCurve",
      { "apply", "@nan.tfunc", "@good.wav", "-o", "@out.wav" },
      1,
      "nan.tfunc: the curve holds NaN at entry 100; it cannot be used" },
    { "applyInfiniteCurve",
      { "apply", "@inf.tfunc", "@good.wav", "-o", "@out.wav" },
      1,
      "inf.tfunc: the curve holds infinity at entry 16383" },
    { "applyCurveBeyondFloat",
      { "apply", "@big.tfunc", "@good.wav", "-o", "@out.wav" },
      1,
      "big.tfunc: the curve reaches 1e+300, beyond what a 32-bit float WAV can hold" },
    { "plotNaNCurve", { "plot", "@nan.tfunc", "-o", "@out.png" }, 1, "nan.tfunc: the curve holds NaN" },
    { "infoOnAHugeFile",
      { "info", "@huge.tfunc" },
      1,
      "huge.tfunc: is 8.0 MB, far larger than any transfer-function file (files over 1.0 MB are refused)" },
    { "applyWithAHugeCurveFile",
      { "apply", "@huge.tfunc", "@good.wav", "-o", "@out.wav" },
      1,
      "far larger than any transfer-function file" },

    // Text that must not reach a preset.
    { "artistWithAControlCharacter",
      { "measure", "@good.wav", "-o", "@out.tfunc", "--artist", "M\x0cller" },
      2,
      "--artist holds the control character U+000C; use printable text" },
};

class HostileFiles : public testing::TestWithParam<FailureCase>
{
protected:
    void SetUp() override
    {
        const auto good = record(
            sine(97.0), [](double x) { return std::tanh(2.0 * x); }, goodLength);
        writeWav(folder.file("good.wav"), { good.x, good.y });
        ASSERT_EQ(runInProcess({ "measure", path("good.wav"), "-o", path("keep.tfunc"), "--length", "16k" }).exitCode,
                  0);

        writeWav(folder.file("claims2GB.wav"), { good.x, good.y });
        claimWavDataBytes(folder.file("claims2GB.wav"), 0x7ffffff0u);
        writeWav(folder.file("cut.wav"), { good.x, good.y });
        truncateTo(folder.file("cut.wav"), 0.6);

        juce::AiffAudioFormat aiff;
        juce::FlacAudioFormat flac;
        writeAudio(aiff, folder.file("cut.aiff"), { good.x, good.y }, 48000.0, 24);
        truncateTo(folder.file("cut.aiff"), 0.6);
        for (const auto* name : { "cut.flac", "huge.flac", "garbled.flac" })
            writeAudio(flac, folder.file(name), { good.x, good.y }, 48000.0, 24);
        truncateTo(folder.file("cut.flac"), 0.6);
        claimFlacFrames(folder.file("huge.flac"), juce::uint64(1) << 34);
        garble(folder.file("garbled.flac"));

        // A broadcast-wave chunk claiming 4 GB, which the WAV reader would allocate.
        juce::MemoryOutputStream hugeChunk;
        const auto goodBytes = bytesOf(folder.file("good.wav"));
        hugeChunk.write(goodBytes.getData(), 12);
        hugeChunk.write("bext", 4);
        hugeChunk.writeInt(static_cast<int>(0xffffff00u));
        hugeChunk.writeRepeatedByte(0, 64);
        writeBytes(folder.file("hugeChunk.wav"), hugeChunk.getMemoryBlock());

        writeBytes(folder.file("nan.tfunc"), presetWith(std::nan(""), 100));
        writeBytes(folder.file("inf.tfunc"), presetWith(std::numeric_limits<double>::infinity(), 16383));
        writeBytes(folder.file("big.tfunc"), presetWith(1e300, 8000));
        juce::MemoryBlock huge(8 << 20, true);
        writeBytes(folder.file("huge.tfunc"), huge);

        ASSERT_EQ(::link(path("good.wav").toRawUTF8(), path("hard.wav").toRawUTF8()), 0);
        ASSERT_TRUE(folder.file("good.wav").createSymbolicLink(folder.file("link.wav"), true));
        ASSERT_EQ(::mkfifo(path("fifo").toRawUTF8(), 0644), 0);
        before = snapshot(folder.file("good.wav").getParentDirectory());
    }

    juce::String path(const char* name) const { return folder.file(name).getFullPathName(); }

    TempFolder folder;
    std::map<juce::String, juce::String> before;
};

TEST_P(HostileFiles, FailWithOneLineAndLeaveEveryFileAsItWas)
{
    const auto& c = GetParam();
    const auto run = runInProcess(folder.resolve(c.args));
    expectFailure(run, c);
    EXPECT_EQ(snapshot(folder.file("good.wav").getParentDirectory()), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileFiles, testing::ValuesIn(hostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Bytes that are not UTF-8 come from a terminal in another encoding (here Latin-1 "Müller").
TEST(CommandLineText, ArgumentsThatAreNotUtf8AreRefusedBeforeAnythingIsRead)
{
    TempFolder folder;
    const auto out = folder.file("out.tfunc");
    const auto err = folder.file("err.txt");
    const auto command = juce::String("\"") + VARENNE_PROBE_EXECUTABLE + "\" measure absent.wav -o \"" +
                         out.getFullPathName() + "\" --artist \"$(printf 'M\\374ller')\" 2>\"" + err.getFullPathName() +
                         "\"";
    const int status = std::system(command.toRawUTF8());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(err.loadFileAsString(), "varenne-probe: argument 6 is not UTF-8 text (bytes 4d fc 6c 6c 65 72); type "
                                      "it in a UTF-8 terminal or locale\n");
    EXPECT_FALSE(out.exists());
}

TEST(CommandLineText, AStoredArtistNameWithAControlCharacterIsNotWritten)
{
    TempFolder folder;
    const auto good = record(
        sine(97.0), [](double x) { return std::tanh(2.0 * x); }, goodLength);
    writeWav(folder.file("good.wav"), { good.x, good.y });
    saveArtistName("Tab\there");
    const auto run = runInProcess({ "measure", folder.file("good.wav").getFullPathName(), "-o",
                                    folder.file("out.tfunc").getFullPathName(), "--length", "16k" });
    saveArtistName("");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("the stored artist name holds a control character; give --artist NAME"), std::string::npos)
        << run.err;
    EXPECT_FALSE(folder.file("out.tfunc").exists());
}

// With a stack limit of about 90 GB every new thread needs that much address space, which the
// system refuses. The tool measures on its own thread, as the plug-in's pipeline is called: the
// curve is written all the same.
TEST(WorkerThread, MeasureNeedsNoThreadOfItsOwn)
{
    TempFolder folder;
    const auto good = record(
        sine(97.0), [](double x) { return std::tanh(2.0 * x); }, goodLength);
    writeWav(folder.file("good.wav"), { good.x, good.y });
    const auto err = folder.file("err.txt");
    const auto command = juce::String("ulimit -s 90000000 && \"") + VARENNE_PROBE_EXECUTABLE + "\" measure \"" +
                         folder.file("good.wav").getFullPathName() + "\" -o \"" +
                         folder.file("out.tfunc").getFullPathName() + "\" --length 16k 2>\"" + err.getFullPathName() +
                         "\" >/dev/null";
    const int status = std::system(command.toRawUTF8());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << err.loadFileAsString();
    EXPECT_TRUE(folder.file("out.tfunc").exists());
}

// Only the newest samples are read: a long recording whose old part is unreadable garbage
// (NaN) measures exactly as its newest part alone.
TEST(RecordingReading, OnlyTheNewestSamplesAreRead)
{
    TempFolder folder;
    const size_t newest = 140000;
    const auto good = record(
        sine(97.0), [](double x) { return std::tanh(2.0 * x); }, newest);
    auto x = good.x;
    auto y = good.y;
    x.insert(x.begin(), 50000, std::nan(""));
    y.insert(y.begin(), 50000, std::nan(""));
    writeWav(folder.file("long.wav"), { x, y });
    writeWav(folder.file("newest.wav"), { good.x, good.y });

    const auto measure = [&folder](const char* in, const char* out)
    {
        return runInProcess({ "measure", folder.file(in).getFullPathName(), "-o", folder.file(out).getFullPathName(),
                              "--length", "128k", "--newest" });
    };
    const auto longRun = measure("long.wav", "long.tfunc");
    ASSERT_EQ(longRun.exitCode, 0) << longRun.err;
    ASSERT_EQ(measure("newest.wav", "newest.tfunc").exitCode, 0);
    EXPECT_NE(longRun.out.find("190000 samples at 48000 Hz"), std::string::npos) << longRun.out;
    EXPECT_EQ(bytesOf(folder.file("long.tfunc")), bytesOf(folder.file("newest.tfunc")));
}
// A FLAC stream may leave its length unstated (0): it is counted, and measures as the same
// stream with its length stated.
TEST(RecordingReading, AFlacStreamWithoutItsLengthIsCounted)
{
    TempFolder folder;
    const auto good = record(
        sine(97.0), [](double x) { return std::tanh(2.0 * x); }, goodLength);
    juce::FlacAudioFormat flac;
    for (const auto* name : { "stated.flac", "unstated.flac" })
        writeAudio(flac, folder.file(name), { good.x, good.y }, 48000.0, 24);
    claimFlacFrames(folder.file("unstated.flac"), 0);

    for (const auto* name : { "stated", "unstated" })
    {
        const auto run = runInProcess(folder.resolve({ "measure", juce::String("@") + name + ".flac", "-o",
                                                       juce::String("@") + name + ".tfunc", "--length", "16k" }));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("17000 samples at 48000 Hz"), std::string::npos) << run.out;
    }
    EXPECT_EQ(bytesOf(folder.file("stated.tfunc")), bytesOf(folder.file("unstated.tfunc")));
}
} // namespace
