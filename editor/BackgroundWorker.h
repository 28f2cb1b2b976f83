// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

// One thread that works through the newest job it was given: a job posted while another waits
// replaces it, since only the newest pairs matter. The window posts jobs and collects results
// from its timer; neither call waits for the work. The lock is held only to hand a job or a
// result over, never by the audio thread.
template <typename Job, typename Result> class BackgroundWorker
{
public:
    explicit BackgroundWorker(std::function<Result(const Job&)> workToDo) : work(std::move(workToDo))
    {
        try
        {
            thread = std::thread([this] { run(); });
        }
        catch (const std::system_error&)
        {
            // No thread: posted jobs are never done and no result ever arrives.
        }
    }

    ~BackgroundWorker()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_one();
        if (thread.joinable())
            thread.join();
    }

    void post(Job job)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            pending = std::move(job);
        }
        wake.notify_one();
    }

    // The newest result not taken yet.
    std::optional<Result> takeResult()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(finished, std::nullopt);
    }

private:
    void run()
    {
        for (;;)
        {
            std::optional<Job> job;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [this] { return stopping || pending.has_value(); });
                if (stopping)
                    return;
                job = std::exchange(pending, std::nullopt);
            }
            std::optional<Result> result;
            try
            {
                result = work(*job);
            }
            catch (const std::exception&)
            {
                // Out of memory for one analysis: no result this time, the next job tries again.
            }
            const std::lock_guard<std::mutex> lock(mutex);
            if (result)
                finished = std::move(result);
        }
    }

    std::function<Result(const Job&)> work;
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<Job> pending;
    std::optional<Result> finished;
    bool stopping = false;
    std::thread thread; // last: starts after everything it uses exists
};
