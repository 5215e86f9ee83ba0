// The import's reading of numbers from number files, free-text files and pasted text
// (the clipboard's text), through its reader and splitters as the import runs them,
// compared with an independent reading of the same lines. The first byte of an input picks
// the mode; the rest is the file or the text.

#include "FuzzSupport.h"

#include <core/engine/ImportChunkQueue_p.h>
#include <core/engine/ImportConsumer_p.h>
#include <core/engine/ImportProducer_p.h>

#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QTextCodec>
#include <QThread>

#include <algorithm>
#include <atomic>

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool allDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), isAsciiDigit);
}

// A mobile number starting at line[at]: 13x to 18x except 16 only with 0, 2, 5, 6, 7 or 8
// and 19 only with 1, 3, 5, 8 or 9 as third digit, then eight digits.
bool numberAt(QStringView line, int at)
{
    if (at + 11 > line.size() || !allDigits(line.mid(at, 11)) || line.at(at) != QLatin1Char('1'))
        return false;
    const char second = char(line.at(at + 1).unicode());
    const char third = char(line.at(at + 2).unicode());
    if (second < '3')
        return false;
    if (second == '6')
        return QByteArray("025678").contains(third);
    if (second == '9')
        return QByteArray("13589").contains(third);
    return true;
}

QStringList expectedNumbers(const QString &text, NumberBuildType type)
{
    // Lines end with "\n" or "\r\n"; the text after the last line end is one more line, and a
    // "\r" at the very end of the text ends it as well (as a text stream reads lines).
    QStringList lines = text.split(QLatin1Char('\n'));
    const QString last = lines.takeLast();
    if (!last.isEmpty())
        lines << last;
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    QStringList numbers;
    for (const QString &line : qAsConst(lines)) {
        // A number file's line is a number when all of it is one from 13000000000 to
        // 19999999999, whatever the carriers' prefixes.
        if (type == NumberBuildFromNumberFile) {
            if (line.size() == 11 && allDigits(line) && line >= QLatin1String("13000000000")
                && line <= QLatin1String("19999999999"))
                numbers << line;
            continue;
        }
        for (int at = 0; at < line.size();) {
            if (numberAt(line, at)) {
                numbers << line.mid(at, 11);
                at += 11;
            } else {
                ++at;
            }
        }
    }
    return numbers;
}

// One splitter runs for the whole process; each input's chunks are counted in and out.
struct Splitter
{
    ImportChunkQueue queue;
    ImportConsumer *consumer = nullptr;
    std::atomic_int taken{0};
    QMutex mutex;
    QStringList numbers;

    Splitter()
    {
        consumer = new ImportConsumer(&queue); // runs until the process ends
        QObject::connect(consumer, &ImportConsumer::childTaskFinished,
                         [this](const QStringList &segments, const QList<QStringList> &suffixes) {
                             collect(segments, suffixes);
                         });
        QObject::connect(consumer, &ImportConsumer::bufferTaked, [this] { ++taken; });
        consumer->start();
    }

    void collect(const QStringList &segments, const QList<QStringList> &suffixes)
    {
        FUZZ_CHECK(segments.size() == suffixes.size());
        FUZZ_CHECK(segments.size() == QSet<QString>(segments.begin(), segments.end()).size());
        QMutexLocker locker(&mutex);
        for (int i = 0; i < segments.size(); ++i) {
            FUZZ_CHECK(segments.at(i).size() == 7 && allDigits(segments.at(i)));
            FUZZ_CHECK(!suffixes.at(i).isEmpty());
            for (const QString &suffix : suffixes.at(i)) {
                FUZZ_CHECK(suffix.size() == 4 && allDigits(suffix));
                numbers << segments.at(i) + suffix;
            }
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::ensureApplication();
    static Splitter *splitter = new Splitter; // never ends: a running thread is never destroyed
    if (size == 0)
        return 0;
    const NumberBuildType type = NumberBuildType(NumberBuildFromNumberFile + data[0] % 3);
    const QByteArray content = FuzzSupport::bytes(data + 1, size - 1);

    QString text;
    QStringList fetchList;
    if (type == NumberBuildFromText) {
        text = QString::fromUtf8(content);
        fetchList << text;
    } else {
        fetchList << FuzzSupport::writeScratchFile(QStringLiteral("input.txt"), content);
        QTextCodec *const gbk = QTextCodec::codecForName("GBK");
        text = QTextCodec::codecForUtfText(content, gbk)->toUnicode(content);
    }

    // The splitter is idle here; the queue's lock orders this before it takes a chunk.
    splitter->consumer->setBuildType(type);
    ImportProducer producer(fetchList, &splitter->queue);
    producer.setBuildType(type);
    int produced = 0;
    QObject::connect(&producer, &ImportProducer::produced, [&produced] { ++produced; });
    splitter->taken = 0;
    splitter->numbers.clear();
    if (type == NumberBuildFromText)
        producer.readTexts();
    else
        producer.readFiles();
    while (splitter->taken < produced)
        QThread::usleep(20);

    QStringList found;
    {
        QMutexLocker locker(&splitter->mutex);
        found = splitter->numbers;
    }
    for (const QString &number : qAsConst(found))
        FUZZ_CHECK(number >= QLatin1String("13000000000") && number <= QLatin1String("19999999999"));
    QStringList expected = expectedNumbers(text, type);
    found.sort();
    expected.sort();
    if (found != expected) {
        std::fprintf(stderr, "Found:    %s\nExpected: %s\n", qPrintable(found.join(QLatin1Char(' '))),
                     qPrintable(expected.join(QLatin1Char(' '))));
    }
    FUZZ_CHECK(found == expected);
    return 0;
}
