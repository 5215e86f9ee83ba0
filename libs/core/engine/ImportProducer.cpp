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
// The bytes at the start of a file that tell UTF-16 without a byte-order mark.
constexpr qint64 kSniffBytes = 4096;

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

// The codec of UTF-16 text without a byte-order mark, told by its zero bytes: every ASCII
// character, the digits and line ends of a number file among them, has a zero high byte, and
// GBK text holds no zero byte. Null for anything else.
QTextCodec *utf16WithoutMark(const QByteArray &head)
{
    qint64 zeros[2] = {0, 0};
    const int pairs = head.size() / 2;
    for (int i = 0; i < 2 * pairs; ++i) {
        if (head.at(i) == 0)
            ++zeros[i % 2];
    }
    // Little-endian text has them at odd offsets, big-endian text at even ones; other data
    // has them at both.
    const auto mostly = [pairs](qint64 here, qint64 there) {
        return here > 0 && here * 4 >= pairs && there * 8 <= here;
    };
    if (mostly(zeros[1], zeros[0]))
        return QTextCodec::codecForName("UTF-16LE");
    if (mostly(zeros[0], zeros[1]))
        return QTextCodec::codecForName("UTF-16BE");
    return nullptr;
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
    for (int input = 0; input < m_fetchList.size(); ++input) {
        if (m_stop)
            return;
        QFile file(m_fetchList.at(input));
        if (!file.open(QIODevice::ReadOnly)) {
            m_unread.append(input);
            continue;
        }
        const QByteArray head = file.peek(kSniffBytes);
        // A Unicode byte-order mark selects that encoding, as a text stream would.
        if (QTextCodec::codecForUtfText(head, nullptr)) {
            QTextStream stream(&file);
            stream.setCodec(gbk);
            readStream(stream, input, true);
        } else if (QTextCodec *const utf16 = utf16WithoutMark(head)) {
            QTextStream stream(&file);
            stream.setAutoDetectUnicode(false);
            stream.setCodec(utf16);
            readStream(stream, input, true);
        } else {
            readBytes(file, gbk, input);
        }
        // A read that failed ended the file early.
        if (file.error() != QFileDevice::NoError)
            m_unread.append(input);
    }
}

void ImportProducer::readBytes(QFile &file, QTextCodec *codec, int input)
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
        pushChunk(chunk, input, true);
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

void ImportProducer::pushChunk(ImportChunk &chunk, int input, bool throttle)
{
    chunk.input = input;
    emit produced(chunk.characters);
    m_queue->push(std::move(chunk), [this] { emit bufferAppended(); });
    if (throttle)
        m_queue->waitForRoom(kMaxWaitingChunks, m_stop);
}

void ImportProducer::readTexts()
{
    for (int input = 0; input < m_fetchList.size(); ++input) {
        if (m_stop)
            return;
        QString text = m_fetchList.at(input);
        QTextStream stream(&text, QIODevice::ReadOnly);
        readStream(stream, input, false);
    }
}

void ImportProducer::readStream(QTextStream &stream, int input, bool throttle)
{
    ImportChunk chunk;
    QString line;
    while (!m_stop && stream.readLineInto(&line)) {
        chunk.append(line);
        if (chunk.lineCount() < kChunkLines && !stream.atEnd())
            continue;
        pushChunk(chunk, input, throttle);
        chunk = ImportChunk();
    }
}
