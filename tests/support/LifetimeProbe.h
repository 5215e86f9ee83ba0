#pragma once

#include <QStringList>

#include <functional>

// Ends the owner of a blocking call while the call waits, as a user does who closes the
// window, deletes the page or signs off during a slow call.
//
// run(): trigger makes the call (it returns when the call has returned); once stalled() tells
// that the request waits at the test server and no other request has arrived for a moment,
// action runs from the call's own waiting loop (the graphical thread, as a click would).
// Gives up after timeoutMs.
class LifetimeProbe
{
public:
    struct Outcome
    {
        bool stalled = false;   // the call reached the server, and the action ran
        bool returned = false;  // trigger returned
        qint64 actionMs = -1;   // how long the action itself took
        qint64 returnMs = -1;   // from the start of the action to trigger's return
        // From the start of trigger to its return: below deadline(), no call trigger set off
        // can have been ended by its deadline, so what ended it was the action.
        qint64 callMs = -1;
        int requestsAtAction = 0;
        int requestsAfter = 0;  // a moment after the call returned

        // Empty when the call stalled, the action ran, the action took less than actionLimitMs,
        // the call returned within returnLimitMs of it and nothing was sent after the action;
        // otherwise what went wrong.
        QString fault(int actionLimitMs = 1000, int returnLimitMs = 5000) const;
    };

    static Outcome run(const std::function<void()> &trigger, const std::function<bool()> &stalled,
                       const std::function<void()> &action, const std::function<int()> &requestCount,
                       int timeoutMs = 5000);

    // The deadline of the service calls of this process (lowered for these tests).
    static int deadline();

    // Threads of this process (/proc/self/task) but idle pool threads, and the names of all.
    static int threadCount();
    static QStringList threadNames();
    // Waits up to timeoutMs, processing events, for the process to have at most count threads.
    static bool waitForThreads(int count, int timeoutMs = 5000);
};
