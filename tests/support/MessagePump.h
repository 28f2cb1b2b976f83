// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

// Dispatches pending messages on the calling (message) thread until done() holds or
// timeoutMs passes; returns done(). Lets tests wait for results posted with callAsync.
bool pumpMessagesUntil(const std::function<bool()>& done, int timeoutMs = 30000);

// Dispatches whatever is pending now, for about the given time.
void pumpMessagesFor(int milliseconds);
