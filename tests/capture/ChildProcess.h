// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace capture_test
{
// A program run by a test, with its standard output and error going to files. Whatever is
// still running when the object goes is killed and reaped.
class ChildProcess
{
public:
    // Runs argv[0] (searched in PATH) with the test process's environment.
    ChildProcess(const std::vector<std::string>& argv, const juce::File& stdoutFile, const juce::File& stderrFile);
    ~ChildProcess();

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const noexcept { return pid > 0; }
    void signal(int number) const;

    // The exit code, or 128 + the signal that ended it; none if it still runs after timeoutMs.
    std::optional<int> wait(double timeoutMs);

    // Polls until `done` holds, for at most timeoutMs; false when it never did.
    static bool waitUntil(const std::function<bool()>& done, double timeoutMs);

private:
    pid_t pid = -1;
    std::optional<int> status;
};

struct Finished
{
    int exitCode = -1; // -1: did not finish in time (it was killed)
    std::string out;
    std::string err;
};

// Runs a program to its end (at most timeoutMs) and returns what it printed.
Finished runToEnd(const std::vector<std::string>& argv, double timeoutMs = 60000.0);
} // namespace capture_test
