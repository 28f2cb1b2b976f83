// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/Info.h"

#include "Arguments.h"
#include "CliError.h"
#include "CurveFile.h"
#include "analysis/CurveTable.h"

#include <iomanip>

namespace varenne_cli
{
// Prints a plain-text summary of one curve file. The file is decoded by readCurveFile, its table
// is reduced by summariseCurve to extremes, three values and two direction flags, and the result
// is listed line by line.
const char* const infoHelp = R"(usage: varenne-probe info CURVE.tfunc

Reads a transfer-function preset file with the plug-in's decoder and prints its format
version, author, artist, the table's minimum and maximum, its values at x = -1, 0 and +1 and
whether it is monotonic. A file the decoder refuses gives the decoder's message.
)";

int runInfoCommand(const juce::StringArray& args, std::ostream& out, std::ostream&)
{
    const Arguments arguments(args, { { "--help", false }, { "-h", false } });
    if (arguments.has("--help") || arguments.has("-h"))
    {
        out << infoHelp;
        return 0;
    }
    // Tested after the help flags, so asking for help needs no file name.
    if (arguments.positionals().size() != 1)
        failUsage("info needs exactly one CURVE.tfunc, " + juce::String(arguments.positionals().size()) +
                  " given: varenne-probe info CURVE.tfunc");

    const auto file = fileFromArgument(arguments.positionals()[0]);
    const auto curve = readCurveFile(file);
    // Decoding and summarising both finish before the first line is printed, so an exception from
    // either leaves no partial listing.
    const auto s = analysis::summariseCurve(curve.table);
    // A constant table sets both flags, so that case must be tested first; otherwise it would be
    // reported as rising.
    const char* monotonic = s.nonDecreasing && s.nonIncreasing ? "yes (constant)"
                            : s.nonDecreasing                  ? "yes (rising)"
                            : s.nonIncreasing                  ? "yes (falling)"
                                                               : "no";
    // Floating-point values get six decimals, so 0.5 prints as 0.500000, while integers are
    // unaffected. Both settings stay on the stream after the command returns.
    out << std::fixed << std::setprecision(6);
    out << "file            " << file.getFullPathName() << "\n"
        << "format version  " << curve.formatVersion << "\n"
        << "author          " << curve.author << "\n"
        << "artist          " << curve.artist << "\n"
        << "table           " << curve.table.size() << " values over x = -1 .. +1\n"
        << "minimum         " << s.minimum << "\n"
        << "maximum         " << s.maximum << "\n"
        << "f(-1)           " << s.atMinusOne << "\n"
        << "f(0)            " << s.atZero << "\n"
        << "f(+1)           " << s.atPlusOne << "\n"
        << "monotonic       " << monotonic << "\n";
    out.flush();
    return 0;
}
} // namespace varenne_cli
