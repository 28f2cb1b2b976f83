// SPDX-License-Identifier: GPL-3.0-or-later
#include "measurement/MeasurePrintout.h"

#include "measurement/MeasurePicture.h"
#include "measurement/MeasureReport.h"
#include "MethodNames.h"
#include "measurement/VerdictText.h"
#include "analysis/FilterDescription.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>

namespace varenne_cli
{
namespace
{
// A take whose measured part peaks this far under full scale is measured with a warning.
constexpr double quietTakeDb = -20.0;

// A positive delay means that Y is late: 12.5 gives "Y lags X by 12.50 samples", -12.5 the same
// with X and Y exchanged.
juce::String describeDelay(double delay)
{
    // Anything smaller would print as 0.00 samples.
    if (std::abs(delay) < 0.005)
        return "X and Y aligned";
    const auto amount = juce::String(std::abs(delay), 2) + " samples";
    return delay > 0.0 ? "Y lags X by " + amount : "X lags Y by " + amount;
}

// Silence becomes minus infinity, which still compares as lower than every threshold, so a silent
// take gets the quiet warning too. A peak of 0.1 gives -20 dBFS.
double dbfs(double peak)
{
    return peak > 0.0 ? 20.0 * std::log10(peak) : -std::numeric_limits<double>::infinity();
}

// Where the measured window of a take lies, how loud it is, and a warning when it is quiet.
void printWindow(std::ostream& out, std::ostream& err, const audio_files::Recording& recording,
                 audio_files::TakeRequest::Placement placement, double sampleRate)
{
    const auto from = recording.windowStart;
    const auto length = recording.windowLength;
    // An empty window, or one that reaches past the end of X, prints nothing, and the loop below
    // can index X without a check.
    if (length == 0 || from + length > recording.x.size())
        return;
    double peakX = 0.0;
    double peakY = 0.0;
    for (size_t i = from; i < from + length; ++i)
    {
        peakX = std::max(peakX, std::abs(recording.x[i]));
        // The test above covers X alone; Y can be shorter, so each read of it is checked.
        if (i < recording.y.size())
            peakY = std::max(peakY, std::abs(recording.y[i]));
    }
    // The window's start counts within the loaded samples, and firstFrame shifts it to a time in
    // the recording: firstFrame 96000 and from 24000 at 48000 Hz give 2.50 s.
    const double start = static_cast<double>(recording.firstFrame + static_cast<juce::int64>(from)) / sampleRate;
    // Every placement other than widest and newest reads as given by --start.
    const char* why = placement == audio_files::TakeRequest::Placement::widest   ? "the widest input range"
                      : placement == audio_files::TakeRequest::Placement::newest ? "the newest samples"
                                                                                 : "as --start asks";
    out << "window        " << std::fixed << std::setprecision(2) << start << " .. "
        << start + static_cast<double>(length) / sampleRate << " s (" << why << "), X peak " << std::setprecision(1)
        << dbfs(peakX) << " dBFS, Y peak " << dbfs(peakY) << " dBFS\n";
    // A peak of 0.05 (-26.0 dBFS) warns, one of 0.2 (-14.0 dBFS) does not. The warning goes to
    // err, which keeps out to the report itself.
    if (dbfs(peakX) < quietTakeDb)
        err << "warning: the measured part of X peaks at " << juce::String(dbfs(peakX), 1) << " dBFS, more than "
            << juce::String(-quietTakeDb, 0)
            << " dB under full scale: the curve covers only the low part of the device's range; measured anyway"
            << std::endl;
}

// One line on the filtering found around the curve, and one more when the curve was placed.
void printFilters(std::ostream& out, const MeasureResult& result, double sampleRate)
{
    using Finding = analysis::FilterDescription::Finding;
    const auto filters = analysis::describeFilters(result.capture.filters, result.capture.compensated, sampleRate);
    const auto tone = " (" + juce::String(filters.toneHz, 1) + " Hz tone)\n";
    // Written before the switch because each case completes this line.
    out << "filters       ";
    // Cases that return have nothing more to say; those that break go on to the line about the
    // curve's placement. A new finding has to choose between the two.
    switch (filters.finding)
    {
    case Finding::notEstimated:
        out << "not estimated: the measured part is not a steady tone\n";
        return;
    case Finding::notExplained:
        out << "not compensated: the return's harmonics turn as no filtering around a static curve turns them\n";
        return;
    case Finding::none:
        out << "none found around the curve" << tone;
        return;
    case Finding::delayOnly:
        out << "none found besides a delay; the tone aligned by its phase" << tone;
        break;
    case Finding::highPasses:
        out << filters.highPassText() << "; compensated" << tone;
        break;
    case Finding::overTheBand:
        out << "over the band, " << filters.bandText() << (filters.compensated ? "; compensated\n" : "\n");
        break;
    case Finding::onTheTake:
        out << filters.takeText() << (filters.compensated ? "; compensated\n" : "\n");
        break;
    case Finding::takeShowsNone:
    case Finding::takeUnexplained:
    case Finding::takeTooShort:
    case Finding::takeTooLittleLowEnd:
        out << filters.takeText() << "\n";
        return;
    }
    // Reached only for a delay alone, high-passes, and filters over the band or on the take.
    if (result.fits.fit.placedAtZero)
        out << "              the return holds no DC (a coupled output): the curve is placed at f(0) = 0\n";
}
} // namespace

void measureAndReport(const Measurement& measurement, const MeasureOptions& options, const MeasureTargets& targets,
                      audio_files::OutputFiles& files, std::ostream& out, std::ostream& err)
{
    addMeasurementFiles(measurement, options, targets, files);
    // Committed before printing, so that the "wrote" lines speak of files already handed over, and
    // the picture and the JSON are complete before the commit starts.
    files.commit();
    printMeasurement(measurement, options, targets, out, err);
}

// Leaves the commit to the caller, who can add other files to the same OutputFiles first. The
// curve is added in any case, the plot and the report only when a target for them was given.
void addMeasurementFiles(const Measurement& measurement, const MeasureOptions& options, const MeasureTargets& targets,
                         audio_files::OutputFiles& files)
{
    const auto& result = measurement.result;
    files.add(targets.curve, result.presetData);
    if (targets.plot)
        files.add(*targets.plot, measurePicturePng(result, measurement.prepared, measurement.verdict, measurement.clone,
                                                   targets.curve.getFileName(), options.settings.plotSize));
    if (targets.report)
    {
        const auto json = measureReportJson(result, measurement.prepared, measurement.verdict, measurement.clone);
        // The size is in bytes of UTF-8 without the terminating null. A count of characters would
        // cut the end off a report that holds non-ASCII text.
        files.add(*targets.report, juce::MemoryBlock(json.toRawUTF8(), json.getNumBytesAsUTF8()));
    }
}

// std::fixed and std::setprecision stay in force on the stream until changed, so a line without
// its own precision takes that of an earlier one. Moving or removing a line can change the
// decimals of those after it.
void printMeasurement(const Measurement& measurement, const MeasureOptions& options, const MeasureTargets& targets,
                      std::ostream& out, std::ostream& err)
{
    const auto& curveFile = targets.curve;
    const auto& plotFile = targets.plot;
    const auto& reportFile = targets.report;
    const auto& settings = options.settings;
    const auto& take = options.take;
    const bool automaticMethod = options.automaticMethod;
    const auto& recording = measurement.recording;
    const auto& prepared = measurement.prepared;
    const auto& result = measurement.result;
    const auto& alignment = prepared.alignment;
    const auto& verdict = measurement.verdict;

    const auto& delay = result.detectedDelay;
    // A whole rate prints without decimals, 48000 as "48000", and any other with two, 44100.5 as
    // "44100.50".
    out << "recording     " << recording.source << ", " << recording.totalFrames << " samples at "
        << juce::String(recording.sampleRate, recording.sampleRate == std::floor(recording.sampleRate) ? 0 : 2)
        << " Hz\n";
    out << std::fixed;
    // Read from prepared because, with auto, measureOptionsFrom() puts Mean into the options as a
    // starting value, whichever method is written in the end.
    const auto method = prepared.settings.method;
    out << "settings      " << methodDisplayName(method) << (automaticMethod ? " (auto)" : "") << ", smoothing "
        << settings.smoothing << ", capture " << captureLengthName(settings.lengthIndex) << " (" << result.captureLength
        << " samples), latency X " << std::setprecision(2) << result.latencyX << ", latency Y " << result.latencyY
        << "\n";
    if (alignment.levelDbfs)
        out << "probe         played at " << std::setprecision(1) << *alignment.levelDbfs
            << " dBFS (its tone's peak, read from X)\n";
    // A take in which the probe was recognised gets neither the window line nor the quiet warning.
    if (!alignment.probe)
        printWindow(out, err, recording, take.placement, prepared.recording.sampleRate);
    const auto& marker = alignment.marker;
    // This chain tells of the alignment in prepared: a delay found, a search without result, or a
    // given one. A given delay is the whole shift plus the remaining fraction, so 12 and 0.25 read
    // as 12.25 samples. The next chain is separate and tells of the marker or of the result's
    // detected delay.
    if (alignment.source == analysis::LatencySource::Correlation && prepared.delaySearched)
    {
        const auto& found = prepared.found;
        // A delay too small to show counts as found but not as compensated.
        out << "delay         " << describeDelay(found.delay)
            << (std::abs(found.delay) < 0.005 ? " (found)" : " (found), compensated")
            << (found.inverted ? " (the device inverts polarity)" : "") << "\n";
        if (found.periodic)
            out << "              the signal repeats every " << std::setprecision(0) << found.period
                << " samples, so the delay is known only up to whole periods: the one nearest 0 was taken\n";
    }
    else if (prepared.delaySearched)
        err << "warning: no delay found between X and Y; measured as they are" << std::endl;
    else if (alignment.source == analysis::LatencySource::Options && alignment.shift != 0)
        out << "delay         " << describeDelay(static_cast<double>(alignment.shift) + alignment.residualDelay)
            << " (given), compensated\n";
    if (alignment.source == analysis::LatencySource::Marker)
    {
        // How it was taken out (the whole samples Y moved, the fraction left to latency X) is
        // in the report.
        out << "delay         " << describeDelay(marker.delay) << " (from the probe's marker "
            << (marker.marker == 0 ? "A" : "B") << ")" << (marker.inverted ? " (the device inverts polarity)" : "")
            << "\n";
    }
    else if (delay.found)
    {
        // Claimed as compensated only with autoLatency; without it the latencies in use are
        // compared with this delay below.
        out << "delay         " << describeDelay(delay.delay) << (settings.autoLatency ? ", compensated" : "")
            << (delay.inverted ? " (the device inverts polarity)" : "") << "\n";
        // The first and last alternatives stand for the list: -96, 96 and 192 print as "-96.00 ...
        // 192.00", a single one prints alone.
        if (!delay.alternatives.empty())
            out << "              the signal is periodic: delays of " << std::setprecision(2)
                << delay.alternatives.front() << (delay.alternatives.size() > 1 ? " ... " : "")
                << (delay.alternatives.size() > 1 ? juce::String(delay.alternatives.back(), 2) : juce::String())
                << " samples fit as well; the one nearest 0 was taken\n";
        if (!settings.autoLatency)
        {
            // Latency X delays X, so it compensates a Y that lags: the net shift is X minus Y.
            const double given = result.latencyX - result.latencyY;
            // Half a sample of difference is tolerated. The alternatives count as well, because a
            // periodic signal cannot tell them apart: with a delay of 4 found and 100 among the
            // alternatives, --latency-x 100 gets no hint.
            bool matches = std::abs(delay.delay - given) <= 0.5;
            for (double alternative : delay.alternatives)
                matches = matches || std::abs(alternative - given) <= 0.5;
            if (!matches)
            {
                // The setting that is right in total, not one to add to what was given.
                const bool yLags = delay.delay >= 0.0;
                // The advice replaces both latencies, so the one on the other side has to go. With
                // latency X 10, latency Y 5 and a delay of 30 found, given is 5: the hint names 25
                // samples left over and suggests --latency-x 30.00 without --latency-y.
                const double otherGiven = yLags ? result.latencyY : result.latencyX;
                err << "hint: the recording suggests " << describeDelay(delay.delay);
                // With a net shift of 0 the remainder would only repeat the delay just printed.
                if (given != 0.0)
                    err << "; after the given latencies " << describeDelay(delay.delay - given);
                err << "; try " << (yLags ? "--latency-x " : "--latency-y ") << juce::String(std::abs(delay.delay), 2)
                    << (otherGiven != 0.0 ? (yLags ? " without --latency-y" : " without --latency-x") : "")
                    << " or give no latency" << std::endl;
            }
        }
    }
    out << std::setprecision(4);
    out << "covered input " << result.covered.lowest << " .. " << result.covered.highest
        << " (of X's peak; the table is extended linearly beyond)\n";
    // From the verdict, as the report gives it, whichever method was kept.
    if (verdict.hysteresis)
        out << "hysteresis    largest gap between rising and falling branches " << std::setprecision(6)
            << *verdict.hysteresis << " of Y's peak, at x = " << std::setprecision(4) << *verdict.hysteresisAt << "\n";
    else
        out << "hysteresis    not measured: X does not both rise and fall over a common range\n";
    printFilters(out, result, recording.sampleRate);
    // The precision of 1 set here also serves the curve-only error that follows.
    out << "reproduction  error " << std::setprecision(1) << result.fits.reproductionErrorDb;
    // Compensated filters make the first error that of the whole model, hence "predicted Y";
    // without them the curve alone is compared, hence "curve(X)".
    if (result.capture.compensated)
        out << " dB with the filters found, " << result.curveOnlyErrorDb
            << " dB with the curve alone (RMS(predicted Y - Y) / RMS(Y) over " << result.capture.x.size() << " pairs)\n";
    else
        out << " dB (RMS(curve(X) - Y) / RMS(Y) over " << result.capture.x.size() << " pairs)\n";
    if (verdict.validation)
        out << "validation  " << analysis::validationText(*verdict.validation) << "\n";
    out << "device        " << verdictText(verdict) << "\n";
    // With auto the choice is already made, so this states both errors. Otherwise the user's
    // method stands, and the other is suggested only when the verdict calls it better.
    if (automaticMethod)
    {
        out << "method        " << methodDisplayName(method) << " written: it reproduces this recording at "
            << std::setprecision(1) << verdict.reproductionErrorDb << " dB, " << methodDisplayName(otherMethod(method));
        // Empty when the other method gave no estimate to compare.
        if (verdict.otherMethodErrorDb)
            out << " at " << *verdict.otherMethodErrorDb << " dB\n";
        else
            out << " gives no estimate\n";
    }
    else if (verdict.betterMethod)
        out << "method        " << methodDisplayName(*verdict.betterMethod) << " reproduces this recording better ("
            << std::setprecision(1) << *verdict.otherMethodErrorDb << " dB against " << verdict.reproductionErrorDb
            << " dB): try --method " << methodOptionName(*verdict.betterMethod) << "\n";
    for (const auto& note : describeNotes(verdict))
        out << "note          " << note << "\n";
    // These lines repeat the targets and test nothing, so the files have to be committed before
    // this function is called.
    out << "wrote         " << curveFile.getFullPathName() << " (artist \"" << result.artist << "\")\n";
    if (plotFile)
        out << "wrote         " << plotFile->getFullPathName() << "\n";
    if (reportFile)
        out << "wrote         " << reportFile->getFullPathName() << "\n";
    // The lines above end in "\n", which need not flush; this brings the report out before
    // whatever the caller prints next.
    out.flush();
}
} // namespace varenne_cli
