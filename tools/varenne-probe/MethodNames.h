// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "estimation/EstimationMethod.h"

namespace varenne_cli
{
// As --method takes it and the report writes it: "odr", "mean".
const char* methodOptionName(EstimationMethod method);
} // namespace varenne_cli
