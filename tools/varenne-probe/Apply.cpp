// SPDX-License-Identifier: GPL-3.0-or-later
#include "Apply.h"

#include "Arguments.h"
#include "AudioFiles.h"
#include "CliError.h"
#include "CurveFile.h"
#include "CurveTable.h"
#include "OutputFiles.h"

#include <cmath>

namespace varenne_cli
{
// Runs a sound file through a stored curve and writes the result as a float WAV. The command
// parses its arguments, checks the target, reads curve and audio, shapes the samples in memory and
// only then hands the encoded file to OutputFiles. Problems on the way are thrown as CliError, so
// a failed step never reaches the commit.
const char* const applyHelp = R"(usage: varenne-probe apply CURVE.tfunc IN -o OUT.wav

Plays IN through the measured curve, so the clone can be auditioned. IN is scaled as the
measurement scaled its X: divided by its peak (over all channels), so that its loudest sample
reaches the end of the curve's input range -1 .. +1. Each sample then takes the curve's value
(linear interpolation between the 16384 table entries). The curve's output is written as it is
(its peak of 1 is full scale) to a 32-bit float WAV with IN's sample rate and channels.
)";

std::vector<std::vector<double>> applyCurve(const std::vector<double>& table,
                                            const std::vector<std::vector<double>>& channels)
{
    // One peak is shared by all channels, which keeps their balance: with peaks of 0.5 on the left
    // and 0.25 on the right, the right channel spans only -0.5 .. +0.5 of the curve.
    double peak = 0.0;
    for (const auto& channel : channels)
        for (double s : channel)
            peak = std::max(peak, std::abs(s));
    // Guards the division below; an empty channel list ends here too, since the peak then stays at
    // 0.
    if (!(peak > 0.0))
        fail("the input is silent: it has no peak to scale to the curve's range");

    auto shaped = channels;
    for (auto& channel : shaped)
        for (double& s : channel)
            s = evaluateCurve(table, s / peak);
    return shaped;
}

int runApplyCommand(const juce::StringArray& args, std::ostream& out, std::ostream&)
{
    const Arguments arguments(args, { { "--help", false }, { "-h", false }, { "-o" } });
    if (arguments.has("--help") || arguments.has("-h"))
    {
        out << applyHelp;
        return 0;
    }
    if (arguments.positionals().size() != 2)
        failUsage("apply needs CURVE.tfunc and IN (see varenne-probe apply --help)");
    if (!arguments.has("-o"))
        failUsage("apply needs -o OUT.wav");

    // The target is checked before the curve and the audio are read, so an unusable one is
    // reported without decoding a long file first.
    const auto target = fileFromArgument(*arguments.value("-o"));
    OutputFiles::checkTarget(target);
    const auto curve = readCurveFile(fileFromArgument(arguments.positionals()[0]));
    const auto input = fileFromArgument(arguments.positionals()[1]);
    const auto audio = readAudioFile(input);

    // The WAV image is complete before it is added, and commit() is a separate last step, so
    // silent input or an encoding error leaves it uncalled.
    OutputFiles files;
    files.add(target, encodeFloatWav(applyCurve(curve.table, audio.channels), audio.sampleRate));
    files.commit();
    out << "wrote " << target.getFullPathName() << " (" << audio.length << " samples, " << audio.channels.size()
        << (audio.channels.size() == 1 ? " channel" : " channels") << ")\n";
    return 0;
}
} // namespace varenne_cli
