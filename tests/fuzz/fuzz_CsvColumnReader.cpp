// The comma-separated files the services deliver (segments, dynamic figures, recommendations),
// read by CsvColumnReader in each of the ways the loaders read them.

#include "FuzzSupport.h"

#include <database/CsvColumnReader_p.h>

#include <QSet>
#include <QTextCodec>

namespace {

struct Reading
{
    int fieldCount;
    CsvColumnReader::Duplicates duplicates;
    CsvColumnReader::Keys keys;
};

const Reading kReadings[] = {
    {4, CsvColumnReader::LastLineWins, CsvColumnReader::SegmentKey}, // base segments
    {3, CsvColumnReader::LastLineWins, CsvColumnReader::AnyKey},     // segment update
    {6, CsvColumnReader::LastLineWins, CsvColumnReader::AnyKey},     // dynamic update
    {8, CsvColumnReader::LastLineWins, CsvColumnReader::AnyKey},     // dynamic figures
    {11, CsvColumnReader::KeepAll, CsvColumnReader::AnyKey},         // recommendations
};

bool isSegment(const QString &text)
{
    if (text.size() != 7)
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// The lines that are not blank, read independently: the file decoded whole (GBK, or the
// Unicode encoding its byte-order mark names), cut at "\n" with a "\r" before it dropped,
// and a "\r" that ends the file dropped too.
int nonBlankLines(const QByteArray &content)
{
    QTextCodec *const gbk = QTextCodec::codecForName("GBK");
    QStringList lines = QTextCodec::codecForUtfText(content, gbk)->toUnicode(content).split(QLatin1Char('\n'));
    int count = 0;
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.isEmpty())
            ++count;
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::ensureApplication();
    const QByteArray content = FuzzSupport::bytes(data, size);
    const QString path = FuzzSupport::writeScratchFile(QStringLiteral("input.csv"), content);
    const int lines = nonBlankLines(content);

    for (const Reading &reading : kReadings) {
        CsvColumnReader reader(reading.fieldCount, reading.duplicates, reading.keys);
        FUZZ_CHECK(reader.read(path));
        const QList<QVariantList> columns = reader.columns(0, reader.rowCount());
        FUZZ_CHECK(columns.size() == reading.fieldCount);
        for (const QVariantList &column : columns)
            FUZZ_CHECK(column.size() == reader.rowCount());
        FUZZ_CHECK(reader.acceptedLineCount() + reader.skippedLineCount() == lines);
        FUZZ_CHECK(reader.rowCount() <= reader.acceptedLineCount());
        if (reading.duplicates == CsvColumnReader::KeepAll)
            FUZZ_CHECK(reader.rowCount() == reader.acceptedLineCount());

        QSet<QString> keys;
        for (const QVariant &key : columns.first()) {
            const QString text = key.toString();
            if (reading.duplicates == CsvColumnReader::LastLineWins)
                FUZZ_CHECK(!keys.contains(text));
            keys.insert(text);
            if (reading.keys == CsvColumnReader::SegmentKey)
                FUZZ_CHECK(isSegment(text));
        }
        // No field holds the separator or a line end.
        for (const QVariantList &column : columns) {
            for (const QVariant &field : column) {
                const QString text = field.toString();
                FUZZ_CHECK(!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('\n')));
            }
        }
    }
    return 0;
}
