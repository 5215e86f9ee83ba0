#include "CsvColumnReader_p.h"

#include <QFile>
#include <QTextCodec>
#include <QTextStream>

CsvColumnReader::CsvColumnReader(int fieldCount, Duplicates duplicates)
    : m_fieldCount(fieldCount)
    , m_duplicates(duplicates)
{
}

bool CsvColumnReader::read(const QString &path)
{
    m_columns.clear();
    m_rowOfKey.clear();
    for (int i = 0; i < m_fieldCount; ++i)
        m_columns.append(QVariantList());

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QTextStream stream(&file);
    // The services write these files in the Chinese Windows code page.
    stream.setCodec(QTextCodec::codecForName("GBK"));
    // Decoded at once and split in place: a base segment file holds every segment.
    const QString text = stream.readAll();

    int start = 0;
    while (start < text.size()) {
        int end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        // Lines end with "\n" or "\r\n".
        const int length = end - start
                           - (end > start && text.at(end - 1) == QLatin1Char('\r') ? 1 : 0);
        const QVector<QStringRef> fields = text.midRef(start, length).split(QLatin1Char(','));
        if (fields.size() >= m_fieldCount)
            add(fields);
        start = end + 1;
    }
    return true;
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
