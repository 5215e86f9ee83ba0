#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <type_traits>

class QThread;

// Reads a table's list on a thread of its own, so that a heavy user's list (hundreds of
// thousands of rows) never holds the window while it is read from the database and compared
// with what the table shows.
//
// One read runs at a time. A read asked while one runs waits for it, and replaces a read that
// was already waiting: a refresh every few seconds never piles reads up behind a slow one.
// work runs on the reader's thread and must touch only what it captured by value and the
// database; done runs on the owner's thread once work has returned. The owner compares what
// done brings with what it shows then (the list may have changed meanwhile).
class ListReader : public QObject
{
    Q_OBJECT

public:
    struct Read
    {
        std::function<void()> work;
        std::function<void()> done;
    };

    explicit ListReader(QObject *parent = nullptr);
    // Asks the work in hand to stop (stopAsked(), which a list read from the database heeds
    // between its parts too) and lets go of it without waiting: it ends at its next stop and
    // frees what it holds on its own thread, which goes then (the application waits for it as
    // it ends). No done runs afterwards.
    ~ListReader() override;

    // On a reader's thread: whether the work was asked to stop, as its reader goes. A loop over
    // a list asks at every row (its first, then every few thousand: row counts them) and ends,
    // its result dropped; its read's done never runs.
    static bool stopAsked(int row = 0);
    // Frees what a work holds (a heavy user's list: hundreds of thousands of texts take longer
    // to free than the owner should wait, should it go meanwhile): on the reader's thread once
    // the work returns, before the trim that gives it back to the system; on a pool thread once
    // the work is asked to stop, or from any other thread. The application waits for the pool as
    // it ends.
    template<typename Data>
    static void releaseAside(Data &&data)
    {
        release(std::make_shared<std::decay_t<Data>>(std::forward<Data>(data)));
    }

    void read(std::function<void()> work, std::function<void()> done);
    // A read made as it starts, on the owner's thread: its work captures what the owner holds
    // then (the rows shown once the read before has been applied), not when it was asked.
    void read(std::function<Read()> make);
    // Drops the waiting read, and stops the read in hand as the reader's going does (its list is
    // no longer wanted); the reader is idle then.
    void cancel();
    // Whether a read runs or waits; a read asked by a done waits for it to return.
    bool isReading() const { return m_running; }

signals:
    // Every read asked has run and its done with it.
    void idle();

private:
    // The done of a work that returned, handed from the reader's thread to the owner's.
    struct Handover;

    static void release(std::shared_ptr<void> data);
    // A thread of its own for the reads to come.
    void startThread();
    // Asks the work in hand to stop and lets go of the thread, as the class says.
    void letThreadGo();
    void start(const std::function<Read()> &make);
    void finished(const std::shared_ptr<Handover> &from);

    QThread *m_thread = nullptr;
    QObject *m_runner = nullptr;
    std::shared_ptr<Handover> m_handover;
    bool m_running = false;
    std::function<Read()> m_waiting;
};
