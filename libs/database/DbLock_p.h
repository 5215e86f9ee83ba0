#pragma once

#include <QHash>
#include <QMutex>
#include <QRecursiveMutex>
#include <QWaitCondition>

#include <atomic>
#include <set>

class QThread;

// The process-wide lock every database operation holds for its whole length (recursive: an
// operation may run another inside it).
//
// QMutex is not fair: a thread that lets go and takes the lock again at once keeps it, however
// long others have waited. So the lock counts the threads waiting for it and the times it was
// taken, and a thread that works a part at a time lets those that waited have it between its
// parts (handOver).
//
// Only the window cuts a part short: a waiting thread counts as the window's when it is the
// application's thread or one the window waits for (setWaitedFor). Work in the background that
// waits has its turn between two parts, however long they run, so that two of them never take
// turns step by step, each reading again the pages the other pushed out of the cache; and a
// list read in parts in the background waits while another thread writes in parts (a sync
// storing its list), then goes on.
class DbLock
{
public:
    static DbLock &instance();

    void lock();
    void unlock();

    // For a thread that let the lock go and will take it again: returns once each thread that
    // was waiting for it has had it, or after a short bound. At once when none was waiting.
    void handOver();
    // The threads waiting for the lock now.
    int waiting() const { return m_waiting.load(); }
    // Whether a thread of the window waits for the lock now.
    bool windowWaiting() const { return m_windowWaiting.load() > 0; }
    // Whether this thread holds the lock, and how many times over.
    static bool heldHere();
    static int holdsHere();

    // Marks thread as one the window waits for (each mark taken back once): its waits for the
    // lock count as the window's meanwhile, those under way included. Any thread.
    void setWaitedFor(QThread *thread, bool waitedFor);

    // For a read in parts before each part: returns once the writes in parts under way when it
    // was called have ended (one begun meanwhile is not waited for, so that writes that overlap
    // never keep a read waiting). At once on the window's thread or one it waits for, on a
    // thread that writes in parts or holds the lock itself, and as soon as its thread is asked
    // to stop (QThread::requestInterruption, looked at every PollMs) or marked as one the window
    // waits for.
    void waitForWritesInParts();
    static constexpr int PollMs = 100;

    // Holds the lock for its scope.
    class Holder
    {
    public:
        explicit Holder(DbLock &lock = instance())
            : m_lock(lock)
        {
            m_lock.lock();
        }
        ~Holder() { m_lock.unlock(); }

    private:
        Q_DISABLE_COPY(Holder)

        DbLock &m_lock;
    };

    // A write in parts of this thread, or a store that reads what it will write in parts, for
    // its scope.
    class WritingInParts
    {
    public:
        WritingInParts();
        ~WritingInParts();

    private:
        Q_DISABLE_COPY(WritingInParts)

        quint64 m_number;
    };

    // Marks thread (by default this one) as waited for by the window for its scope.
    class WaitedFor
    {
    public:
        explicit WaitedFor(QThread *thread = nullptr);
        ~WaitedFor();

    private:
        Q_DISABLE_COPY(WaitedFor)

        QThread *const m_thread;
    };

private:
    DbLock() = default;
    Q_DISABLE_COPY(DbLock)

    // With m_marks held.
    bool isWindow(QThread *thread) const;

    QRecursiveMutex m_mutex;
    std::atomic<int> m_waiting{0};
    // Times a thread took the lock that it did not hold already.
    std::atomic<quint64> m_taken{0};
    // Threads in handOver(), waiting to hear that the lock was taken.
    std::atomic<int> m_handing{0};
    QMutex m_handMutex;
    QWaitCondition m_taking;

    // Guards the marks and the waiting threads; taken only by threads that wait for the lock
    // and by marks, never while the lock is free to take. Taken inside m_writing, never around it.
    mutable QMutex m_marks;
    // The marks of the threads the window waits for.
    QHash<QThread *, int> m_waitedFor;
    // Each waiting thread, and whether it is counted as the window's.
    QHash<QThread *, bool> m_waiters;
    std::atomic<int> m_windowWaiting{0};

    // The writes in parts under way by their numbers in the order they began, and the number of
    // the last begun, guarded by m_writing; m_written wakes the reads waiting for them as each
    // ends, and as a thread is marked as the window's.
    QMutex m_writing;
    QWaitCondition m_written;
    std::set<quint64> m_writesInParts;
    quint64 m_lastWrite = 0;
};
