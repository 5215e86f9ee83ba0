#include "CsvColumnReader_p.h"

#include <QFile>
#include <QTextCodec>
#include <QTextStream>

namespace {

bool isSegment(const QStringRef &field)
{
    if (field.size() != 7)
        return false;
    for (const QChar ch : field) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
    }
    return true;
}

// The first count fields of line, fewer when it has fewer: the rest of a line is never split,
// however many commas it holds.
QVector<QStringRef> leadingFields(const QString &line, int count)
{
    QVector<QStringRef> fields;
    int begin = 0;
    while (fields.size() < count) {
        const int comma = line.indexOf(QLatin1Char(','), begin);
        fields.append(line.midRef(begin, (comma < 0 ? line.size() : comma) - begin));
        if (comma < 0)
            break;
        begin = comma + 1;
    }
    return fields;
}

} // namespace

CsvColumnReader::CsvColumnReader(int fieldCount, Duplicates duplicates, Keys keys)
    : m_fieldCount(fieldCount)
    , m_duplicates(duplicates)
    , m_keys(keys)
{
}

bool CsvColumnReader::read(const QString &path)
{
    m_columns.clear();
    m_rowOfKey.clear();
    m_acceptedLines = 0;
    m_skippedLines = 0;
    for (int i = 0; i < m_fieldCount; ++i)
        m_columns.append(QVariantList());

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileSize)
        return false;
    QTextStream stream(&file);
    // The services write these files in the Chinese Windows code page.
    stream.setCodec(QTextCodec::codecForName("GBK"));

    // The stream takes "\n", "\r\n" and a "\r" that ends the file as line ends.
    QString line;
    while (stream.readLineInto(&line)) {
        if (line.isEmpty())
            continue;
        const QVector<QStringRef> fields = leadingFields(line, m_fieldCount);
        if (accepts(line, fields)) {
            add(fields);
            ++m_acceptedLines;
        } else {
            ++m_skippedLines;
        }
    }
    return true;
}

bool CsvColumnReader::accepts(const QString &line, const QVector<QStringRef> &fields) const
{
    if (fields.size() < m_fieldCount)
        return false;
    return m_keys == AnyKey || (isSegment(fields.first()) && !line.contains(QLatin1Char('\r')));
}

void CsvColumnReader::add(const QVector<QStringRef> &fields)
{
    const QString key = fields.first().toString();
    if (m_duplicates == LastLineWins) {
        const auto known = m_rowOfKey.constFind(key);
        if (known != m_rowOfKey.constEnd()) {
            for (int i = 0; i < m_fieldCount; ++i)
                m_columns[i][known.value()] = fields.at(i).toString();
            return;
        }
        m_rowOfKey.insert(key, rowCount());
    }
    m_columns[0].append(key);
    for (int i = 1; i < m_fieldCount; ++i) {
        QVariantList &column = m_columns[i];
        // Neighbouring lines mostly share their names: share the text instead of copying it.
        if (!column.isEmpty() && fields.at(i) == column.last().toString())
            column.append(column.last());
        else
            column.append(fields.at(i).toString());
    }
}
