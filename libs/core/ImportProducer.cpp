#include "ImportProducer_p.h"

#include "ImportChunkQueue_p.h"

#include <base/DebugLine.h>

#include <QFile>
#include <QTextCodec>
#include <QTextStream>

#include <cstring>
#include <utility>

namespace {

constexpr int kChunkLines = 1000;
// Reading files pauses while more chunks than this wait, which bounds the memory they hold.
constexpr int kMaxWaitingChunks = 10;
constexpr qint64 kReadBlock = 1 << 20;

// The offset of the first byte above 0x7f in data[from, to), or to.
int firstNonAscii(const char *data, int from, int to)
{
    int i = from;
    for (; i + 8 <= to; i += 8) {
        quint64 word;
        std::memcpy(&word, data + i, 8);
        if (word & 0x8080808080808080ull)
            break;
    }
    for (; i < to; ++i) {
        if (uchar(data[i]) & 0x80)
            return i;
    }
    return to;
}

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
        // A Unicode byte-order mark selects that encoding, as a text stream would.
        if (QTextCodec::codecForUtfText(file.peek(4), nullptr)) {
            QTextStream stream(&file);
            stream.setCodec(gbk);
            readStream(stream, true);
        } else {
            readBytes(file, gbk);
        }
    }
}

void ImportProducer::readBytes(QFile &file, QTextCodec *codec)
{
    // ASCII is the same in GBK, so a chunk of ASCII lines is its bytes widened, cut at each
    // "\n" with one "\r" before it (or at the very end) dropped, as a text stream reads lines.
    // A decoder never carries anything over a "\n", so a line with other bytes is decoded
    // on its own, line end included, with the same result as decoding the whole file.
    QByteArray buffer;
    int chunkStart = 0;
    int lineStart = 0;
    // The chunk's lines as byte spans from chunkStart: line end included, and without it.
    QVector<int> starts;
    QVector<int> rawEnds;
    QVector<int> ends;
    bool otherBytes = false;
    const auto flush = [&](int end) {
        ImportChunk chunk;
        if (!otherBytes) {
            chunk.text = QString::fromLatin1(buffer.constData() + chunkStart, end - chunkStart);
            for (int i = 0; i < starts.size(); ++i)
                chunk.addLine(starts.at(i), ends.at(i));
        } else {
            const char *data = buffer.constData() + chunkStart;
            for (int i = 0; i < starts.size(); ++i) {
                const int start = starts.at(i);
                if (firstNonAscii(data, start, rawEnds.at(i)) == rawEnds.at(i)) {
                    chunk.append(QString::fromLatin1(data + start, ends.at(i) - start));
                    continue;
                }
                QString line = codec->toUnicode(data + start, rawEnds.at(i) - start);
                if (line.endsWith(QLatin1Char('\n')))
                    line.chop(1);
                if (line.endsWith(QLatin1Char('\r')))
                    line.chop(1);
                chunk.append(line);
            }
        }
        pushChunk(chunk, true);
        starts.clear();
        rawEnds.clear();
        ends.clear();
        otherBytes = false;
        chunkStart = end;
    };
    // The line from lineStart up to end (a "\n" or the end of the input).
    const auto addLine = [&](int end, bool atEnd) {
        const int rawEnd = atEnd ? end : end + 1;
        int lineEnd = end;
        if (lineEnd > lineStart && buffer.at(lineEnd - 1) == '\r')
            --lineEnd;
        starts.append(lineStart - chunkStart);
        rawEnds.append(rawEnd - chunkStart);
        ends.append(lineEnd - chunkStart);
        otherBytes = otherBytes || firstNonAscii(buffer.constData(), lineStart, rawEnd) < rawEnd;
        lineStart = rawEnd;
        if (starts.size() == kChunkLines || atEnd)
            flush(rawEnd);
    };

    while (!m_stop) {
        const QByteArray block = file.read(kReadBlock);
        const bool atEnd = block.isEmpty();
        // Keep only what the current chunk still needs.
        buffer.remove(0, chunkStart);
        lineStart -= chunkStart;
        const int scanFrom = buffer.size();
        chunkStart = 0;
        buffer += block;
        const char *data = buffer.constData();
        int from = qMax(lineStart, scanFrom);
        while (!m_stop) {
            const void *found = std::memchr(data + from, '\n', size_t(buffer.size() - from));
            if (!found)
                break;
            addLine(int(static_cast<const char *>(found) - data), false);
            from = lineStart;
        }
        if (atEnd) {
            if (lineStart < buffer.size())
                addLine(buffer.size(), true);
            else if (!starts.isEmpty())
                flush(buffer.size());
            return;
        }
    }
}

void ImportProducer::pushChunk(ImportChunk &chunk, bool throttle)
{
    emit produced(chunk.characters);
    m_queue->push(std::move(chunk), [this] { emit bufferAppended(); });
    if (throttle)
        m_queue->waitForRoom(kMaxWaitingChunks, m_stop);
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
        pushChunk(chunk, throttle);
        chunk = ImportChunk();
    }
}
