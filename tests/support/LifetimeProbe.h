#pragma once

#include <QStringList>

#include <functional>

// Ends the owner of a blocking call while the call waits, as a user does who closes the
// window, deletes the page or signs off during a slow call.
//
// run(): trigger makes the call (it returns when the call has returned); once stalled() tells
// that the request waits at the test server and no other request has arrived for a moment,
// action runs from the call's own waiting loop (the graphical thread, as a click would).
// Gives up at the test's bound (TestBound.h).
//
// What ended the call is read from the transport faults the calls report (a deadline or the
// stall watchdog ends a call with one; an abort ends it without). Ending::Aborted: the action
// ends the call; the calls trigger sets off get a deadline past the test's bound, so that on a
// loaded machine no deadline comes before the action, and none may end with a transport fault
// after it. Ending::Deadline: the action leaves the call to its (lowered) deadline, which must
// not end it while the action runs: the action returns without waiting for the call.
class LifetimeProbe
{
public:
    enum class Ending { Aborted, Deadline };

    struct Outcome
    {
        Ending ending = Ending::Aborted;
        bool stalled = false;   // the call reached the server, and the action ran
        bool returned = false;  // trigger returned
        int faultsDuringAction = 0; // transport faults while the action ran
        int faultsAfterAction = 0;  // transport faults from the action's end to trigger's return
        // For the test log: how long the action took, and from its start to trigger's return.
        qint64 actionMs = -1;
        qint64 returnMs = -1;
        int requestsAtAction = 0;
        int requestsAfter = 0;  // a moment after the call returned

        // Empty when the call stalled, the action ran, the call returned and ended as expected,
        // and nothing was sent after the action; otherwise what went wrong.
        QString fault() const;
    };

    static Outcome run(const std::function<void()> &trigger, const std::function<bool()> &stalled,
                       const std::function<void()> &action, const std::function<int()> &requestCount,
                       Ending ending = Ending::Aborted);

    // Threads of this process (/proc/self/task) but idle pool threads, and the names of all.
    static int threadCount();
    static QStringList threadNames();
    // Waits, processing events, for the process to have at most count threads; false, naming
    // the threads left, when the test's bound passed first.
    static bool waitForThreads(int count);
};
