// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace varenne_cli
{
// Runs the JUCE message loop on the calling thread (the tool's message thread) until done()
// holds or timeoutMs passes; onSecond is called once per whole second waited, for progress.
// Returns done().
bool runMessageLoopUntil(const std::function<bool()>& done, double timeoutMs,
                         const std::function<void(int seconds)>& onSecond = {});
} // namespace varenne_cli
