#pragma once

#include "ImportChunk_p.h"

#include <QMutex>
#include <QWaitCondition>

#include <atomic>
#include <utility>
#include <vector>

// The chunks of input lines passed from the import's producer to its consumers: a stack,
// filled at the end and taken from the end.
class ImportChunkQueue
{
public:
    // Appends chunk. appended() runs while the queue is locked, so whatever it reports is
    // ordered before any consumer can take the chunk.
    template<typename Appended>
    void push(ImportChunk chunk, Appended appended)
    {
        QMutexLocker locker(&m_mutex);
        m_chunks.push_back(std::move(chunk));
        appended();
        m_chunkAdded.wakeOne();
    }

    // Blocks while more than maxWaiting chunks wait, until one is taken or stop is set.
    void waitForRoom(int maxWaiting, const std::atomic_bool &stop);
    // Takes the newest chunk, waiting up to timeoutMs for one; false when none came.
    bool take(ImportChunk *chunk, int timeoutMs);

private:
    QMutex m_mutex;
    QWaitCondition m_chunkAdded;
    QWaitCondition m_chunkTaken;
    std::vector<ImportChunk> m_chunks;
};
