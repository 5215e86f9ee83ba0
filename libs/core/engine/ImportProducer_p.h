#pragma once

#include "NumberBuildType.h"

#include <QStringList>
#include <QThread>

#include <atomic>

struct ImportChunk;
class ImportChunkQueue;
class QFile;
class QTextCodec;
class QTextStream;

// The import's reader: cuts its input into chunks of up to 1000 lines (without line ends)
// for the consumers. Number and text files are read as GBK; a Unicode byte-order mark selects
// that encoding instead, and so do the zero bytes of UTF-16 text without one. A chunk never
// spans two inputs.
class ImportProducer : public QThread
{
    Q_OBJECT

public:
    ImportProducer(const QStringList &fetchList, ImportChunkQueue *queue);
    ~ImportProducer() override;

    void setBuildType(NumberBuildType type);
    // Stops reading after the current line; the partial chunk is dropped.
    void abort();

    // Reads the files of the fetch list in order. A file that cannot be opened is skipped and
    // one whose reading fails ends there; unreadInputs() names both.
    void readFiles();
    // Reads the texts of the fetch list in order.
    void readTexts();

    // After the run: the places in the fetch list of the files that could not be read whole.
    QList<int> unreadInputs() const { return m_unread; }

signals:
    // A chunk of progress characters (line ends not counted) is about to be queued.
    void produced(int progress);
    void producerFinished();
    // Emitted while the queue is locked, before any consumer can take the chunk.
    void bufferAppended();

protected:
    void run() override;

private:
    void readStream(QTextStream &stream, int input, bool throttle);
    // Reads a file without a byte-order mark, decoding with codec.
    void readBytes(QFile &file, QTextCodec *codec, int input);
    void pushChunk(ImportChunk &chunk, int input, bool throttle);

    QStringList m_fetchList;
    ImportChunkQueue *m_queue;
    NumberBuildType m_buildType = NumberBuildType(0);
    std::atomic_bool m_stop{false};
    QList<int> m_unread;
};
