// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/Plot.h"

#include "Arguments.h"
#include "CliError.h"
#include "CurveFile.h"
#include "measurement/MeasureTake.h"
#include "picture/Picture.h"
#include "PlotSize.h"
#include "analysis/DeviceVerdict.h"
#include "audio_files/OutputFiles.h"
#include "audio_files/RecordingReader.h"
#include "estimation/TransferEstimator.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>

namespace varenne_cli
{
// Turns a curve file, and optionally the X/Y pairs of a recording, into a PNG picture. The command
// checks its options and its target file before it reads anything, then loads the curve and, with
// --scatter, prepares the pairs through the same prepareFiles step and options that measuring
// uses. plotPicture works only on data in memory: it gathers titles, points and derived figures
// into a PictureContent, which is then rendered, encoded and handed to OutputFiles. The file is
// added first and committed last, so a failure in any earlier step ends the command before the
// commit.
const char* const plotHelp =
    R"(usage: varenne-probe plot CURVE.tfunc -o PLOT.png [--scatter IN [--output-wav OUT]] [--size WxH]

Draws the curve in the plug-in's look over labelled axes (input -1 .. +1 of X's peak left to
right, output of Y's peak bottom to top) and writes a PNG.

  --scatter IN       also draw behind the curve the X/Y pairs measure measures from the
                     recording IN (the same window, delay and filters, each channel divided
                     by its peak over them) and mark the input range they cover; when their
                     X is a steady tone, a second panel compares the harmonics of Y with
                     those of the curve on the same X; IN, --output-wav and the options
                     --method, --length, --latency-x, --latency-y, --auto-latency, --start,
                     --newest, --x-channel and --y-channel as for measure
  --output-wav OUT   Y from channel 1 of OUT (with --scatter)
  --size WxH         picture size in pixels (default 640x640, 1280x640 with the harmonics)
)";

// Works in two stages: the title and table come from the curve alone, and everything after the
// null test needs the pairs. With a null scatter the remaining fields keep their defaults.
PictureContent plotPicture(const juce::String& curveName, const CurveFile& curve, const ScatterPairs* scatter)
{
    PictureContent picture;
    picture.title.add(curveName);
    if (curve.artist.isNotEmpty())
        picture.title.add("artist " + curve.artist);
    picture.table = curve.table;
    if (scatter == nullptr)
        return picture;

    const auto& x = scatter->x;
    const auto& y = scatter->y;
    // The shorter of the two vectors sets the count, so the loop below stays inside both when
    // their lengths differ: 1000 x values and 990 y values give 990 points.
    const size_t pairs = std::min(x.size(), y.size());
    picture.title.add(juce::String(pairs) + " pairs of " + scatter->name);
    picture.pairs.resize(pairs);
    for (size_t i = 0; i < pairs; ++i)
        picture.pairs[i] = { x[i], y[i] };
    // A peak of 0 means unknown, and its logarithm would be minus infinity, so the field is then
    // left unset. A peak of 0.5 gives about -6.02 dBFS.
    if (scatter->peakX > 0.0)
        picture.peakXDbfs = 20.0 * std::log10(scatter->peakX);
    picture.covered = analysis::coveredInputRange(x);
    const auto gap = analysis::largestBranchGap(x, y);
    // The gap counts only if it could be measured at all; an unmeasured one leaves the flag false
    // whatever number it holds.
    picture.branchesDiffer = gap.measured && gap.gap > analysis::VerdictLimits::hysteresis;
    picture.harmonics = analysis::compareHarmonics(curve.table, x, y);
    if (picture.harmonics.measured)
    {
        // omega is an angle per sample, so multiplying by the rate and dividing by two pi gives
        // Hz: 0.0144 at 48000 gives about 110 Hz. Without a known rate the harmonics are still
        // shown, but no frequency is set.
        if (scatter->sampleRate > 0.0)
            picture.toneHz = picture.harmonics.tone.omega * scatter->sampleRate / juce::MathConstants<double>::twoPi;
        // Rounded to one decimal before it becomes text: -41.27 becomes -412.7, then -413, then
        // -41.3.
        const double error = std::round(analysis::reproductionErrorDb(curve.table, x, y) * 10.0) / 10.0;
        picture.figures.add("Reproduction error " + tickText(error) + " dB: the curve against these pairs");
    }
    return picture;
}

int runPlotCommand(const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    std::vector<OptionSpec> accepted { { "--help", false }, { "-h", false },    { "-o" },
                                    { "--scatter" },     { "--output-wav" }, { "--size" } };
    accepted.insert(accepted.end(), measurementOptionSpecs.begin(), measurementOptionSpecs.end());
    const Arguments arguments(args, accepted);
    // Help is answered before the checks for a curve and -o, so it works without either.
    if (arguments.has("--help") || arguments.has("-h"))
    {
        out << plotHelp;
        return 0;
    }
    if (arguments.positionals().size() != 1)
        failUsage("plot needs exactly one CURVE.tfunc, " + juce::String(arguments.positionals().size()) +
                  " given: varenne-probe plot CURVE.tfunc -o PLOT.png [--scatter IN] [--size WxH]");
    if (!arguments.has("-o"))
        failUsage("plot needs -o PLOT.png");
    // These options only steer how a recording is turned into pairs. Without --scatter they would
    // have no effect, so they are refused rather than ignored.
    for (const auto& option : measurementOptionSpecs)
        if (arguments.has(option.name) && !arguments.has("--scatter"))
            failUsage(option.name + " needs --scatter");
    if (arguments.has("--output-wav") && !arguments.has("--scatter"))
        failUsage("--output-wav needs --scatter");

    // Parsed early so that a bad size fails before any file is read. It stays empty when not
    // given, because the default depends on the finished picture.
    std::optional<std::pair<int, int>> size;
    if (const auto text = arguments.value("--size"))
        size = parsePlotSize(*text);

    const auto curveFile = fileFromArgument(arguments.positionals()[0]);
    std::optional<juce::File> scatterFile;
    std::optional<juce::File> outputWav;
    std::vector<juce::File> inputs { curveFile };
    // The assignment inside the dereference does two jobs: it keeps the file for later use and
    // adds the same file to the inputs that OutputFiles is told about.
    if (const auto path = arguments.value("--scatter"))
        inputs.push_back(*(scatterFile = fileFromArgument(*path)));
    if (const auto path = arguments.value("--output-wav"))
        inputs.push_back(*(outputWav = fileFromArgument(*path)));
    const auto target = fileFromArgument(*arguments.value("-o"));
    audio_files::OutputFiles files(inputs);
    files.check(target);

    const auto curve = readCurveFile(curveFile);
    requireFiniteCurve(curve, curveFile);

    std::optional<ScatterPairs> scatter;
    if (scatterFile)
    {
        // Exactly the pairs measure would estimate from, aligned and windowed the same way.
        std::ostringstream progress;
        // Progress goes to a local stream that is dropped, so the output holds only the final line
        // about the written file. Without --output-wav a null pointer is passed.
        const auto measured =
            prepareFiles(*scatterFile, outputWav ? &*outputWav : nullptr, measureOptionsFrom(arguments), progress);
        // The values follow the field order of ScatterPairs: x, y, peakX, sampleRate, name.
        // Reordering that struct means changing this line too.
        scatter = ScatterPairs { measured.result.capture.x, measured.result.capture.y, measured.result.capture.peakX,
                                 measured.recording.sampleRate, scatterFile->getFileName() };
    }
    const auto picture = plotPicture(curveFile.getFileName(), curve, scatter ? &*scatter : nullptr);

    // The default is computed from the picture, so this has to come after plotPicture has decided
    // whether there are harmonics to show.
    const auto [width, height] = size.value_or(defaultPictureSize(picture));
    files.add(target, encodePng(renderPicture(picture, width, height)));
    files.commit();
    out << "wrote " << target.getFullPathName() << " (" << width << "x" << height << ")\n";
    return 0;
}
} // namespace varenne_cli
