#pragma once

#include "TestBound.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QList>
#include <QThread>
#include <QTimer>

#include <utility>

// When a run calls the worker's abort().
enum class WorkerAbort { None, BeforeStart, AfterStart };

// Waits for a QThread worker the way the dialogs do: the worker's signals are taken on this
// thread in a local event loop, which ends on the result (see quitOn()); then the thread is
// waited for and what it still queued is delivered. Slots run on this thread; they may capture
// the caller's locals that outlive this object. A result that does not come within the test's
// bound (TestBound.h) fails the test, and the worker is aborted and waited for.
template <typename Worker>
class WorkerLoop
{
public:
    explicit WorkerLoop(Worker &worker)
        : m_worker(worker)
    {
    }

    // Appends every progress maximum and value the worker sends.
    void collectProgress(QList<int> &maxima, QList<int> &progress)
    {
        on(&Worker::progressMaxUpdated, [&maxima](int max) { maxima.append(max); });
        on(&Worker::progressUpdated, [&progress](int value) { progress.append(value); });
    }

    template <typename... Args, typename Slot>
    void on(void (Worker::*signal)(Args...), Slot slot)
    {
        QObject::connect(&m_worker, signal, &m_loop, std::move(slot));
    }

    // As on(), and the wait ends after slot.
    template <typename... Args, typename Slot>
    void quitOn(void (Worker::*signal)(Args...), Slot slot)
    {
        on(signal, [this, slot](Args... args) {
            slot(args...);
            m_loop.quit();
        });
    }

    void exec() { startAndWait(WorkerAbort::None, [] {}); }

    // As exec() with a call of the worker's abort(); an aborted run may send no result, so the
    // end of its thread ends the wait too.
    void exec(WorkerAbort when)
    {
        if (when != WorkerAbort::None)
            QObject::connect(&m_worker, &QThread::finished, &m_loop, &QEventLoop::quit);
        startAndWait(when, [this] { m_worker.abort(); });
    }

private:
    template <typename Abort>
    void startAndWait(WorkerAbort when, Abort abort)
    {
        bool gaveUp = false;
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, &m_loop, [this, &gaveUp] {
            gaveUp = true;
            m_loop.quit();
        });
        bound.start(TestBound::remainingMs());
        if (when == WorkerAbort::BeforeStart)
            abort();
        m_worker.start();
        if (when == WorkerAbort::AfterStart)
            abort();
        m_loop.exec();
        if (TestBound::waitForThread(m_worker, QStringLiteral("the worker")) && gaveUp) {
            const QString message = TestBound::gaveUp(QStringLiteral("the worker's result"));
            QTest::qFail(qPrintable(message), __FILE__, __LINE__);
        }
        QCoreApplication::processEvents();
    }

    Worker &m_worker;
    QEventLoop m_loop;
};
