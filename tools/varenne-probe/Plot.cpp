// SPDX-License-Identifier: GPL-3.0-or-later
#include "Plot.h"

#include "Arguments.h"
#include "CliError.h"
#include "CurveFile.h"
#include "CurvePlot.h"
#include "MeasureFiles.h"
#include "PlotSize.h"
#include "audio_files/OutputFiles.h"
#include "audio_files/RecordingReader.h"
#include "estimation/TransferEstimator.h"
#include "processor/CaptureRingBuffer.h"

#include <sstream>

namespace varenne_cli
{
const char* const plotHelp =
    R"(usage: varenne-probe plot CURVE.tfunc -o PLOT.png [--scatter IN [--output-wav OUT]] [--size WxH]

Draws the curve as the plug-in shows it (input -1 .. +1 left to right, output -1 .. +1 bottom
to top) and writes a PNG.

  --scatter IN       also draw the X/Y pairs measure measures from the recording IN under
                     the curve: the same window, delay and filters, each channel divided
                     by its peak over them; IN, --output-wav and the options --method,
                     --length, --latency-x, --latency-y, --auto-latency, --start, --newest,
                     --x-channel and --y-channel as for measure
  --output-wav OUT   Y from channel 0 of OUT (with --scatter)
  --size WxH         picture size in pixels (default 640x640)
)";

int runPlotCommand(const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    std::vector<OptionSpec> specs { { "--help", false }, { "-h", false }, { "-o" },
                                    { "--scatter" },     { "--output-wav" }, { "--size" } };
    specs.insert(specs.end(), measurementOptionSpecs.begin(), measurementOptionSpecs.end());
    const Arguments arguments(args, specs);
    if (arguments.has("--help") || arguments.has("-h"))
    {
        out << plotHelp;
        return 0;
    }
    if (arguments.positionals().size() != 1)
        failUsage("plot needs exactly one CURVE.tfunc (see varenne-probe plot --help)");
    if (!arguments.has("-o"))
        failUsage("plot needs -o PLOT.png");
    for (const auto& option : measurementOptionSpecs)
        if (arguments.has(option.name) && !arguments.has("--scatter"))
            failUsage(option.name + " needs --scatter");
    if (arguments.has("--output-wav") && !arguments.has("--scatter"))
        failUsage("--output-wav needs --scatter");

    int width = 640;
    int height = 640;
    if (const auto size = arguments.value("--size"))
        std::tie(width, height) = parsePlotSize(*size);

    const auto curveFile = fileFromArgument(arguments.positionals()[0]);
    std::optional<juce::File> scatterFile;
    std::optional<juce::File> outputWav;
    std::vector<juce::File> inputs { curveFile };
    if (const auto path = arguments.value("--scatter"))
        inputs.push_back(*(scatterFile = fileFromArgument(*path)));
    if (const auto path = arguments.value("--output-wav"))
        inputs.push_back(*(outputWav = fileFromArgument(*path)));
    const auto target = fileFromArgument(*arguments.value("-o"));
    audio_files::OutputFiles files(inputs);
    files.check(target);

    const auto curve = readCurveFile(curveFile);
    requireFiniteCurve(curve, curveFile);

    ScatterPoints scatter;
    if (scatterFile)
    {
        // Exactly the pairs measure would estimate from, aligned and windowed the same way.
        std::ostringstream progress;
        const auto measured =
            measureFiles(*scatterFile, outputWav ? &*outputWav : nullptr, measureOptionsFrom(arguments), progress);
        const auto& nx = measured.result.measuredX;
        const auto& ny = measured.result.measuredY;
        scatter.resize(std::min(nx.size(), ny.size()));
        for (size_t i = 0; i < scatter.size(); ++i)
            scatter[i] = { nx[i], ny[i] };
    }

    files.add(target, encodePng(renderCurvePlot(curve.table, scatter, width, height)));
    files.commit();
    out << "wrote " << target.getFullPathName() << " (" << width << "x" << height << ")\n";
    return 0;
}
} // namespace varenne_cli
