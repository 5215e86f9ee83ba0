#pragma once

#include "ParallelFor_p.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// Runs prepare(task, result) for tasks 0 .. tasks - 1 on up to workers threads of its own and
// deliver(task, result) on the calling thread, one task after the other in task order: the
// heavy part of each task runs in parallel, while what must happen in order (writing a file,
// reporting progress) happens on one thread. deliver returns false to end the run: no later
// task is delivered, and the call returns false once the threads have ended.
//
// Results live in a few slots that are used again, so memory stays bounded however many tasks
// there are; a result keeps what the task before in its slot left in it.
template<typename Result, typename Prepare, typename Deliver>
bool parallelInOrder(int tasks, Prepare prepare, Deliver deliver,
                     int workers = parallelWorkerCount())
{
    if (workers <= 1 || tasks <= 1) {
        Result result;
        for (int task = 0; task < tasks; ++task) {
            prepare(task, result);
            if (!deliver(task, result))
                return false;
        }
        return true;
    }

    // Two slots per worker: each can prepare its next task while the one before waits.
    const int slotCount = 2 * workers;
    std::vector<Result> results(static_cast<size_t>(slotCount));
    // The task each slot holds the prepared result of, -1 while none.
    std::vector<int> prepared(static_cast<size_t>(slotCount), -1);
    std::mutex mutex;
    std::condition_variable changed;
    int next = 0;
    int delivered = 0;
    bool ended = false;

    const auto work = [&] {
        for (;;) {
            int task;
            {
                std::unique_lock<std::mutex> lock(mutex);
                // A task's slot is free once the task slots before it has been delivered.
                changed.wait(lock, [&] { return ended || next >= tasks || next < delivered + slotCount; });
                if (ended || next >= tasks)
                    return;
                task = next++;
            }
            Result &result = results[size_t(task % slotCount)];
            prepare(task, result);
            {
                std::lock_guard<std::mutex> lock(mutex);
                prepared[size_t(task % slotCount)] = task;
            }
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (int worker = 0; worker < workers && worker < tasks; ++worker)
        threads.emplace_back(work);

    bool whole = true;
    for (int task = 0; task < tasks && whole; ++task) {
        const size_t slot = size_t(task % slotCount);
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return prepared[slot] == task; });
        }
        whole = deliver(task, results[slot]);
        {
            std::lock_guard<std::mutex> lock(mutex);
            delivered = task + 1;
            ended = !whole;
        }
        changed.notify_all();
    }
    for (std::thread &thread : threads)
        thread.join();
    return whole;
}
