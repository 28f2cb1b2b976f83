// SPDX-License-Identifier: GPL-3.0-or-later
#include "MethodNames.h"

namespace varenne_cli
{
// Every method other than Odr is named "mean", without an error.
const char* methodOptionName(EstimationMethod method)
{
    return method == EstimationMethod::Odr ? "odr" : "mean";
}
} // namespace varenne_cli
