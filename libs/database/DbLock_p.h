#pragma once

#include <QMutex>
#include <QRecursiveMutex>
#include <QWaitCondition>

#include <atomic>

// The process-wide lock every database operation holds for its whole length (recursive: an
// operation may run another inside it).
//
// QMutex is not fair: a thread that lets go and takes the lock again at once keeps it, however
// long others have waited. So the lock counts the threads waiting for it and the times it was
// taken, and a thread that works a part at a time lets those that waited have it between its
// parts (handOver).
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

private:
    DbLock() = default;
    Q_DISABLE_COPY(DbLock)

    QRecursiveMutex m_mutex;
    std::atomic<int> m_waiting{0};
    // Times a thread took the lock that it did not hold already.
    std::atomic<quint64> m_taken{0};
    // Threads in handOver(), waiting to hear that the lock was taken.
    std::atomic<int> m_handing{0};
    QMutex m_handMutex;
    QWaitCondition m_taking;
};
