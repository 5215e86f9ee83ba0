#pragma once

#include <atomic>
#include <thread>
#include <vector>

// The processors this process may run on.
int parallelWorkerCount();
// The threads worth starting for work over items: one (the caller's) for small work.
int parallelWorkersFor(long long items);

// Runs fn(task, worker) for every task in 0 .. tasks - 1 on up to maxWorkers threads, the
// calling thread included, each worker taking the next task left; returns when all are done.
// worker (0 .. maxWorkers - 1) lets a task use scratch space of its own thread.
template<typename Fn>
void parallelFor(int tasks, Fn fn, int maxWorkers = parallelWorkerCount())
{
    const int workers = tasks < maxWorkers ? tasks : maxWorkers;
    std::atomic_int next{0};
    const auto work = [&next, tasks, &fn](int worker) {
        for (int task = next++; task < tasks; task = next++)
            fn(task, worker);
    };
    std::vector<std::thread> threads;
    for (int worker = 1; worker < workers; ++worker)
        threads.emplace_back(work, worker);
    if (workers > 0)
        work(0);
    for (std::thread &thread : threads)
        thread.join();
}
