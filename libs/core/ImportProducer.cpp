#include "ImportProducer.h"

#include "ImportChunkQueue.h"

#include <database/DebugLine.h>

#include <QFile>
#include <QTextCodec>
#include <QTextDecoder>
#include <QTextStream>

#include <cstring>
#include <memory>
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
    // ASCII is the same in GBK, so while the bytes are ASCII a chunk is its bytes widened,
    // cut at each "\n" with one "\r" before it (or at the very end) dropped, as a text
    // stream reads lines. From the first other byte on, the rest is decoded and cut alike.
    ImportChunk chunk;
    QByteArray buffer;
    int chunkStart = 0;
    int lineStart = 0;
    const auto flush = [&](int end) {
        chunk.text = QString::fromLatin1(buffer.constData() + chunkStart, end - chunkStart);
        pushChunk(chunk, true);
        chunk = ImportChunk();
        chunkStart = end;
    };
    const auto addLine = [&](int end, bool atEnd) {
        int lineEnd = end;
        if (lineEnd > lineStart && buffer.at(lineEnd - 1) == '\r')
            --lineEnd;
        chunk.addLine(lineStart - chunkStart, lineEnd - chunkStart);
        if (chunk.lineCount() == kChunkLines || atEnd)
            flush(atEnd ? buffer.size() : end + 1);
    };

    while (!m_stop) {
        const QByteArray block = file.read(kReadBlock);
        const bool atEnd = block.isEmpty();
        // Keep only what the current chunk still needs.
        buffer.remove(0, chunkStart);
        lineStart -= chunkStart;
        chunkStart = 0;
        const int scanFrom = buffer.size();
        buffer += block;
        const char *data = buffer.constData();
        const int ascii = firstNonAscii(data, scanFrom, buffer.size());
        int from = lineStart;
        while (!m_stop) {
            const void *found = std::memchr(data + qMax(from, scanFrom), '\n',
                                            size_t(buffer.size() - qMax(from, scanFrom)));
            const int newline = found ? int(static_cast<const char *>(found) - data) : -1;
            if (newline < 0 || newline >= ascii)
                break;
            addLine(newline, false);
            lineStart = newline + 1;
            from = lineStart;
        }
        if (ascii < buffer.size()) {
            readDecoded(file, codec, buffer, chunkStart, lineStart, chunk);
            return;
        }
        if (atEnd) {
            if (lineStart < buffer.size())
                addLine(buffer.size(), true);
            else if (chunk.lineCount() > 0)
                flush(buffer.size());
            return;
        }
    }
}

void ImportProducer::readDecoded(QFile &file, QTextCodec *codec, const QByteArray &buffer,
                                 int chunkStart, int lineStart, ImportChunk &chunk)
{
    // The lines taken so far are ASCII: keep them as text, then decode from the line begun.
    const QString taken = QString::fromLatin1(buffer.constData() + chunkStart,
                                              lineStart - chunkStart);
    ImportChunk rest;
    for (int i = 0; i < chunk.lineCount(); ++i)
        rest.append(QStringView(taken).mid(chunk.lineStarts.at(i),
                                            chunk.lineEnds.at(i) - chunk.lineStarts.at(i)));
    std::unique_ptr<QTextDecoder> decoder(codec->makeDecoder());
    QString text = decoder->toUnicode(buffer.constData() + lineStart, buffer.size() - lineStart);
    int start = 0;
    bool atEnd = false;
    while (!m_stop) {
        const int newline = text.indexOf(QLatin1Char('\n'), start);
        if (newline < 0) {
            if (atEnd) {
                if (start < text.size()) {
                    const QStringView line = QStringView(text).mid(start);
                    rest.append(line.endsWith(QLatin1Char('\r')) ? line.chopped(1) : line);
                }
                if (rest.lineCount() > 0)
                    pushChunk(rest, true);
                return;
            }
            text.remove(0, start);
            start = 0;
            const QByteArray block = file.read(kReadBlock);
            atEnd = block.isEmpty();
            text += decoder->toUnicode(block);
            continue;
        }
        QStringView line = QStringView(text).mid(start, newline - start);
        rest.append(line.endsWith(QLatin1Char('\r')) ? line.chopped(1) : line);
        start = newline + 1;
        // The end of the input closes a chunk too.
        if (rest.lineCount() == kChunkLines) {
            pushChunk(rest, true);
            rest = ImportChunk();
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
