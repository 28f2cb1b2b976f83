// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/Cli.h"

#include "commands/Apply.h"
#include "commands/CaptureCommand.h"
#include "CliError.h"
#include "CommandLineText.h"
#include "commands/DemoRecording.h"
#include "commands/Info.h"
#include "commands/Measure.h"
#include "commands/Plot.h"
#include "commands/SignalCommand.h"
#include "audio_files/FileError.h"

#include <exception>
#include <new>

#ifndef VARENNE_VERSION
#error "VARENNE_VERSION must hold the project's version"
#endif

namespace varenne_cli
{
namespace
{
// Takes one command line, runs the matching subcommand, and turns what that subcommand throws into
// a line on the error stream and an exit code. The argc/argv overload converts the words to text
// and passes them to the StringArray overload. That one answers help and version requests itself,
// looks the first word up in findCommand and hands the remaining words on. The subcommands share
// one signature, so a single call and a single set of handlers serve them all.
const char* const toolHelp = R"(usage: varenne-probe COMMAND [options]
       varenne-probe --help | --version

Measures the static transfer curve y = f(x) of an audio device from a recording of its input
X and its output Y, or by playing a probe through the device and recording its return, with
the same engine as the Varenne Probe plug-in, and works with the resulting transfer-function
files (.tfunc).

commands:
  measure IN [--output-wav OUT] -o CURVE.tfunc          estimate the curve from a recording
  info CURVE.tfunc                                      show what a curve file holds
  plot CURVE.tfunc -o PLOT.png                          draw a curve as a PNG
  apply CURVE.tfunc IN -o OUT.wav                       play a signal through a curve
  demo-recording OUT.wav                                write an example recording
  signal -o PROBE.wav [--rate HZ] [--level DBFS]        write the probe signal for measuring hardware
  capture --play-to N --record-from N -o CURVE.tfunc    play the probe through hardware and measure it
  devices                                               list the audio devices capture can use

options:
  -h, --help       show this help
  -V, --version    print the version

'varenne-probe COMMAND --help' describes each command.
)";

using Command = int (*)(const juce::StringArray&, std::ostream&, std::ostream&);

// The match is exact and case-sensitive, so "Measure" finds nothing. The nullptr for an unknown
// name is what runCli turns into its usage error. A new subcommand needs a branch here and its own
// line in toolHelp.
Command findCommand(const juce::String& name)
{
    if (name == "measure")
        return runMeasureCommand;
    if (name == "info")
        return runInfoCommand;
    if (name == "plot")
        return runPlotCommand;
    if (name == "apply")
        return runApplyCommand;
    if (name == "demo-recording")
        return runDemoRecordingCommand;
    if (name == "signal")
        return runSignalCommand;
    if (name == "capture")
        return runCaptureCommand;
    if (name == "devices")
        return runDevicesCommand;
    return nullptr;
}
} // namespace

int runCli(const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    // A bare call is a usage error, so the help goes to err with kExitUsage. Help that was asked
    // for goes to out and returns 0.
    if (args.isEmpty())
    {
        err << toolHelp;
        return kExitUsage;
    }
    const auto& name = args[0];
    if (name == "--help" || name == "-h" || name == "help")
    {
        out << toolHelp;
        return 0;
    }
    if (name == "--version" || name == "-V")
    {
        // The project's version, which the plug-in reports too.
        out << "varenne-probe " << VARENNE_VERSION << std::endl;
        return 0;
    }

    const auto command = findCommand(name);
    if (command == nullptr)
    {
        err << "varenne-probe: unknown command '" << name << "' (see varenne-probe --help)" << std::endl;
        return kExitUsage;
    }

    // Dropping the first word works on a copy because name is a reference into args, and the
    // handlers below still print it.
    juce::StringArray rest(args);
    rest.remove(0);
    // Handlers are tried in order, so std::exception has to stay last. Placed earlier it would
    // also take std::bad_alloc and print its what() text instead of "out of memory".
    try
    {
        return command(rest, out, err);
    }
    catch (const CliError& e)
    {
        err << "varenne-probe " << name << ": " << e.what() << std::endl;
        // CliError brings its own exit code; the other handlers return kExitFailure.
        return e.exitCode;
    }
    catch (const audio_files::FileError& e)
    {
        err << "varenne-probe " << name << ": " << e.what() << std::endl;
        return kExitFailure;
    }
    catch (const std::bad_alloc&)
    {
        err << "varenne-probe " << name << ": out of memory" << std::endl;
        return kExitFailure;
    }
    catch (const std::exception& e)
    {
        err << "varenne-probe " << name << ": " << e.what() << std::endl;
        return kExitFailure;
    }
}

int runCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    juce::StringArray args;
    try
    {
        // The converted list must begin with the subcommand, since the other overload reads
        // args[0] as its name.
        args = argumentsAsText(argc, argv);
    }
    catch (const CliError& e)
    {
        // No subcommand has been picked yet, so the message carries the program name alone.
        err << "varenne-probe: " << e.what() << std::endl;
        return e.exitCode;
    }
    return runCli(args, out, err);
}
} // namespace varenne_cli
