// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/Frequency.h"

#include <iomanip>
#include <sstream>

namespace analysis
{
// Turns a frequency into text; the decimals are chosen before rounding, so 9.96 becomes "10.0 Hz".
std::string hertzText(double hertz)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(hertz < 10.0 ? 1 : 0) << hertz << " Hz";
    return text.str();
}
} // namespace analysis
