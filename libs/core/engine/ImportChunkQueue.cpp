#include "ImportChunkQueue_p.h"

namespace {

// Bounds how late a producer waiting for room notices its stop flag.
constexpr unsigned long kRoomPollMs = 20;

} // namespace

void ImportChunkQueue::waitForRoom(int maxWaiting, const std::atomic_bool &stop)
{
    QMutexLocker locker(&m_mutex);
    while (int(m_chunks.size()) > maxWaiting && !stop)
        m_chunkTaken.wait(&m_mutex, kRoomPollMs);
}

bool ImportChunkQueue::take(ImportChunk *chunk, int timeoutMs)
{
    QMutexLocker locker(&m_mutex);
    if (m_chunks.empty())
        m_chunkAdded.wait(&m_mutex, timeoutMs);
    if (m_chunks.empty())
        return false;
    *chunk = std::move(m_chunks.back());
    m_chunks.pop_back();
    m_chunkTaken.wakeOne();
    return true;
}
