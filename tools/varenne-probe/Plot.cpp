// SPDX-License-Identifier: GPL-3.0-or-later
#include "Plot.h"

#include "Arguments.h"
#include "CliError.h"
#include "CurveFile.h"
#include "Picture.h"
#include "PlotSize.h"
#include "analysis/DeviceVerdict.h"
#include "audio_files/OutputFiles.h"
#include "audio_files/RecordingReader.h"
#include "estimation/TransferEstimator.h"
#include "processor/CaptureRingBuffer.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace varenne_cli
{
// Draws a curve file as a PNG, optionally over the pairs of a recording. runPlotCommand checks the
// arguments and the target, reads the curve, and lets scatterPairsOf bring the recording to
// normalised pairs of equal length. plotPicture then gathers titles, points and analysis results
// into a PictureContent, which is rendered, encoded and handed to OutputFiles. plotPicture itself
// reads and writes no files, so it works on any curve and pairs already in memory.
const char* const plotHelp =
    R"(usage: varenne-probe plot CURVE.tfunc -o PLOT.png [--scatter IN [--output-wav OUT]] [--size WxH]

Draws the curve in the plug-in's look over labelled axes (input -1 .. +1 of X's peak left to
right, output of Y's peak bottom to top) and writes a PNG.

  --scatter IN       also draw the recording's newest 131072 X/Y pairs (what the plug-in
                     captures) behind the curve, each channel divided by its peak over
                     them, and mark the input range they cover; when their X is a steady
                     tone, a second panel compares the harmonics of Y with those of the
                     curve on the same X; IN as for measure
  --output-wav OUT   Y from channel 0 of OUT (with --scatter)
  --size WxH         picture size in pixels (default 640x640, 1280x640 with the harmonics)
)";

ScatterPairs scatterPairsOf(const audio_files::Recording& recording, const juce::String& name)
{
    auto nx = normaliseToPeak(recording.x);
    auto ny = normaliseToPeak(recording.y);
    // An empty result from normaliseToPeak is taken as silence. When both channels are empty, the
    // message names X.
    if (nx.empty() || ny.empty())
        fail(juce::String("the recording's ") + (nx.empty() ? "X" : "Y") + " is silent: nothing to scatter");
    // A probe's return is read from its start and may be longer than the probe.
    const size_t pairs = std::min(nx.size(), ny.size());
    // Both are cut to the shorter one so that index i is a pair in each: 1000 X and 1200 Y samples
    // leave 1000 pairs.
    nx.resize(pairs);
    ny.resize(pairs);
    ScatterPairs scatter { std::move(nx), std::move(ny), 0.0, recording.sampleRate, name };
    // The peak has to come from the recording itself, since the normalised copy no longer holds
    // the original level.
    for (double v : recording.x)
        scatter.peakX = std::max(scatter.peakX, std::abs(v));
    return scatter;
}

PictureContent plotPicture(const juce::String& curveName, const CurveFile& curve, const ScatterPairs* scatter)
{
    PictureContent picture;
    picture.title.add(curveName);
    if (curve.artist.isNotEmpty())
        picture.title.add("artist " + curve.artist);
    picture.table = curve.table;
    // Without pairs the picture holds just its title lines and the curve table.
    if (scatter == nullptr)
        return picture;

    const auto& x = scatter->x;
    const auto& y = scatter->y;
    const size_t pairs = std::min(x.size(), y.size());
    picture.title.add(juce::String(pairs) + " pairs of " + scatter->name);
    picture.pairs.resize(pairs);
    for (size_t i = 0; i < pairs; ++i)
        picture.pairs[i] = { x[i], y[i] };
    // The logarithm needs a peak above zero; otherwise the level stays unset here. A peak of 0.5
    // gives about -6.02 dBFS.
    if (scatter->peakX > 0.0)
        picture.peakXDbfs = 20.0 * std::log10(scatter->peakX);
    picture.covered = analysis::coveredInputRange(x);
    const auto gap = analysis::largestBranchGap(x, y);
    // The gap counts only if it was measured, and it must exceed the same hysteresis limit the
    // verdict uses.
    picture.branchesDiffer = gap.measured && gap.gap > analysis::VerdictLimits::hysteresis;
    picture.harmonics = analysis::compareHarmonics(curve.table, x, y);
    if (picture.harmonics.measured)
    {
        // omega is in radians per sample: 0.1309 at 48000 Hz gives about 1000 Hz. Without a
        // positive sample rate no frequency is set, yet the harmonics are still compared.
        if (scatter->sampleRate > 0.0)
            picture.toneHz = picture.harmonics.tone.omega * scatter->sampleRate / juce::MathConstants<double>::twoPi;
        // Rounds to a tenth of a dB for the caption: -42.37 becomes -424 after scaling and
        // rounding, then -42.4.
        const double error = std::round(analysis::reproductionErrorDb(curve.table, x, y) * 10.0) / 10.0;
        picture.figures.add("Reproduction error " + tickText(error) + " dB: the curve against these pairs");
    }
    return picture;
}

int runPlotCommand(const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    const Arguments arguments(
        args, { { "--help", false }, { "-h", false }, { "-o" }, { "--scatter" }, { "--output-wav" }, { "--size" } });
    if (arguments.has("--help") || arguments.has("-h"))
    {
        out << plotHelp;
        return 0;
    }
    if (arguments.positionals().size() != 1)
        failUsage("plot needs exactly one CURVE.tfunc (see varenne-probe plot --help)");
    if (!arguments.has("-o"))
        failUsage("plot needs -o PLOT.png");
    if (arguments.has("--output-wav") && !arguments.has("--scatter"))
        failUsage("--output-wav needs --scatter");

    // Parsed before any file is read, so a malformed size ends the command early.
    std::optional<std::pair<int, int>> size;
    if (const auto text = arguments.value("--size"))
        size = parsePlotSize(*text);

    const auto curveFile = fileFromArgument(arguments.positionals()[0]);
    std::optional<juce::File> scatterFile;
    std::optional<juce::File> outputWav;
    std::vector<juce::File> inputs { curveFile };
    // The assignment inside the call keeps the file for reading below and lists it among the
    // inputs in one step.
    if (const auto path = arguments.value("--scatter"))
        inputs.push_back(*(scatterFile = fileFromArgument(*path)));
    if (const auto path = arguments.value("--output-wav"))
        inputs.push_back(*(outputWav = fileFromArgument(*path)));
    const auto target = fileFromArgument(*arguments.value("-o"));
    audio_files::OutputFiles files(inputs);
    // Comes before the curve and the recording are read, so a refused target costs no work.
    files.check(target);

    const auto curve = readCurveFile(curveFile);
    requireFiniteCurve(curve, curveFile);

    std::optional<ScatterPairs> scatter;
    // A null second file stands for a run without --output-wav; the option check above ensures
    // that --output-wav never arrives without a scatter file.
    if (scatterFile)
        scatter = scatterPairsOf(audio_files::readRecording(*scatterFile, outputWav ? &*outputWav : nullptr,
                                                            CaptureRingBuffer::defaultCapacity, err),
                                 scatterFile->getFileName());
    // The pointer refers to the local optional, which outlives the call; null selects the plain
    // curve picture.
    const auto picture = plotPicture(curveFile.getFileName(), curve, scatter ? &*scatter : nullptr);

    // The default size depends on the content, as a picture with harmonics is wider, so the
    // picture must be composed before its size is settled. A given --size wins over it.
    const auto [width, height] = size.value_or(defaultPictureSize(picture));
    files.add(target, encodePng(renderPicture(picture, width, height)));
    // The success line below is printed only after the commit, so it never names a file that
    // failed to be written.
    files.commit();
    out << "wrote " << target.getFullPathName() << " (" << width << "x" << height << ")\n";
    return 0;
}
} // namespace varenne_cli
