// SPDX-License-Identifier: GPL-3.0-or-later
// Command lines `capture` and `devices` refuse before touching any audio device.
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tool_test;

namespace
{
// Runs each refused command line inside the test process and checks how it fails and what it
// leaves on disk. A row of the table supplies the arguments, the exit code and the message text;
// the test body gives every row a fresh folder and a JACK environment in which no server can be
// reached.
class CaptureCommandLine : public testing::TestWithParam<FailureCase>
{
};

TEST_P(CaptureCommandLine, IsRefusedWithOneLineAndNothingWritten)
{
    const auto& c = GetParam();
    // Were a case to get as far as the device, it would find no server and say so instead.
    setenv("JACK_DEFAULT_SERVER", "varenne-test-no-such-server", 1);
    // The unknown name alone is not enough: libjack may start a server when a client finds none,
    // and this variable forbids it.
    setenv("JACK_NO_START_SERVER", "1", 1);
    TempFolder folder;
    // No row names this file, so it stands for whatever else the user keeps in the folder.
    folder.file("taken.tfunc").replaceWithText("a user's file");
    // Resolving turns an argument such as @c.tfunc into a path inside this folder, the same file
    // the last check looks for.
    const auto run = runInProcess(folder.resolve(c.args));
    // The environment belongs to the whole process, so the name would otherwise carry over into
    // later tests.
    unsetenv("JACK_DEFAULT_SERVER");
    expectFailure(run, c);
    EXPECT_EQ(folder.file("taken.tfunc").loadFileAsString(), "a user's file");
    EXPECT_FALSE(folder.file("c.tfunc").exists());
}

// Mistakes in the arguments themselves expect exit code 2; the two rows whose arguments are well
// formed but whose output paths cannot be used expect 1. Some messages are only a fragment, such
// as the option at fault.
const FailureCase captureCommandLines[] = {
    { "noCurveFile", { "capture", "--output", "1", "--input", "1" }, 2, "capture needs -o CURVE.tfunc" },
    { "noOutput",
      { "capture", "--input", "1", "-o", "@c.tfunc" },
      2,
      "capture needs --play-to N (or, on JACK, --connect-output PORT)" },
    { "noInput",
      { "capture", "--output", "1", "-o", "@c.tfunc" },
      2,
      "capture needs --record-from N (or, on JACK, --connect-input PORT)" },
    { "channelAndPort",
      { "capture", "--output", "1", "--connect-output", "a:b", "--input", "1", "-o", "@c.tfunc" },
      2,
      "give --play-to N or --connect-output PORT, not both" },
    { "channelZero", { "capture", "--output", "0", "--input", "1", "-o", "@c.tfunc" }, 2, "--output" },
    { "channelZeroByItsName", { "capture", "--play-to", "1", "--record-from", "0", "-o", "@c.tfunc" }, 2, "--record-from" },
    // --output and --input are the older names of --play-to and --record-from.
    { "oneChannelTwice",
      { "capture", "--play-to", "1", "--output", "2", "--record-from", "1", "-o", "@c.tfunc" },
      2,
      "give --play-to N or --output N, not both: they name the same channel" },
    { "unknownApi", { "capture", "--api", "pulse", "--output", "1", "--input", "1", "-o", "@c.tfunc" }, 2, "--api" },
    { "portsOnAlsa",
      { "capture", "--api", "alsa", "--connect-output", "a:in", "--input", "1", "-o", "@c.tfunc" },
      2,
      "--connect-output and --connect-input name JACK ports; on ALSA give --play-to N and --record-from N" },
    { "rateOutOfRange",
      { "capture", "--output", "1", "--input", "1", "--rate", "1000", "-o", "@c.tfunc" },
      2,
      "--rate" },
    { "positional",
      { "capture", "extra", "--output", "1", "--input", "1", "-o", "@c.tfunc" },
      2,
      "capture takes no positional arguments" },
    { "curveIntoMissingFolder",
      { "capture", "--output", "1", "--input", "1", "-o", "@missing/c.tfunc" },
      1,
      "missing" },
    { "keptRecordingOverTheCurve",
      { "capture", "--output", "1", "--input", "1", "-o", "@c.tfunc", "--keep-recording", "@c.tfunc" },
      1,
      "c.tfunc" },
    { "devicesWithAPositional", { "devices", "jack" }, 2, "devices takes no positional arguments" },
};

// Row names become test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Refused, CaptureCommandLine, testing::ValuesIn(captureCommandLines),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
