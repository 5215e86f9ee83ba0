#include "ImportProducer_p.h"

#include "ImportChunkQueue_p.h"

#include <base/DebugLine.h>

#include <QFile>
#include <QTextCodec>
#include <QTextStream>

#include <utility>

namespace {

constexpr int kChunkLines = 1000;
// Reading files pauses while more chunks than this wait, which bounds the memory they hold.
constexpr int kMaxWaitingChunks = 10;

} // namespace

ImportProducer::ImportProducer(const QStringList &fetchList, ImportChunkQueue *queue)
    : m_fetchList(fetchList)
    , m_queue(queue)
{
}

ImportProducer::~ImportProducer()
{
    DebugLine::write(QStringLiteral("ImportProducer Destroyed."));
}

void ImportProducer::setBuildType(NumberBuildType type)
{
    m_buildType = type;
}

void ImportProducer::abort()
{
    m_stop = true;
}

void ImportProducer::run()
{
    switch (m_buildType) {
    case NumberBuildFromNumberFile:
    case NumberBuildFromTextFile:
        readFiles();
        break;
    case NumberBuildFromText:
        readTexts();
        break;
    }
    emit producerFinished();
}

void ImportProducer::readFiles()
{
    QTextCodec *const gbk = QTextCodec::codecForName("GBK");
    for (const QString &path : qAsConst(m_fetchList)) {
        if (m_stop)
            return;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QTextStream stream(&file);
        stream.setCodec(gbk);
        readStream(stream, true);
    }
}

void ImportProducer::readTexts()
{
    for (QString text : qAsConst(m_fetchList)) {
        if (m_stop)
            return;
        QTextStream stream(&text, QIODevice::ReadOnly);
        readStream(stream, false);
    }
}

void ImportProducer::readStream(QTextStream &stream, bool throttle)
{
    ImportChunk chunk;
    QString line;
    while (!m_stop && stream.readLineInto(&line)) {
        chunk.append(line);
        if (chunk.lineCount() < kChunkLines && !stream.atEnd())
            continue;
        emit produced(chunk.text.size());
        m_queue->push(std::move(chunk), [this] { emit bufferAppended(); });
        chunk = ImportChunk();
        if (throttle)
            m_queue->waitForRoom(kMaxWaitingChunks, m_stop);
    }
}
