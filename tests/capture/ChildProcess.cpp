// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChildProcess.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// Spawns a program with empty input and its output in two files, then follows it through a pid and
// an optional exit status. The status is filled by the poll in wait() that reaps the child, and
// signal() and the destructor check it first, because a reaped pid may already belong to another
// process.
extern char** environ;

namespace capture_test
{
ChildProcess::ChildProcess(const std::vector<std::string>& argv, const juce::File& stdoutFile,
                           const juce::File& stderrFile)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, stdoutFile.getFullPathName().toRawUTF8(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, stderrFile.getFullPathName().toRawUTF8(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // posix_spawnp finds the end of the arguments by this null pointer.
    args.push_back(nullptr);
    // A failed spawn leaves pid unspecified, so it is set back to -1, which turns the other
    // methods into no-ops.
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess()
{
    if (pid > 0 && !status)
    {
        ::kill(pid, SIGKILL);
        int raw = 0;
        waitpid(pid, &raw, 0);
    }
}

void ChildProcess::signal(int number) const
{
    if (pid > 0 && !status)
        ::kill(pid, number);
}

std::optional<int> ChildProcess::wait(double timeoutMs)
{
    if (pid <= 0)
        return std::nullopt;
    waitUntil(
        [this]
        {
            if (status)
                return true;
            int raw = 0;
            // With WNOHANG, waitpid gives 0 while the child runs, so status stays empty. An exit
            // with 3 gives 3, a death by SIGKILL 128 + 9 = 137.
            if (waitpid(pid, &raw, WNOHANG) == pid)
                status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            return status.has_value();
        },
        timeoutMs);
    return status;
}

bool ChildProcess::waitUntil(const std::function<bool()>& done, double timeoutMs)
{
    const double start = juce::Time::getMillisecondCounterHiRes();
    // The condition is tested before the clock, so even a timeout of 0 polls once.
    while (!done())
    {
        if (juce::Time::getMillisecondCounterHiRes() - start > timeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

Finished runToEnd(const std::vector<std::string>& argv, double timeoutMs)
{
    const juce::TemporaryFile out;
    const juce::TemporaryFile err;
    Finished finished;
    {
        // This scope ends before the files are read: a child that timed out is killed and reaped
        // by then and writes nothing more.
        ChildProcess child(argv, out.getFile(), err.getFile());
        if (const auto code = child.wait(timeoutMs))
            finished.exitCode = *code;
    }
    finished.out = out.getFile().loadFileAsString().toStdString();
    finished.err = err.getFile().loadFileAsString().toStdString();
    return finished;
}
} // namespace capture_test
