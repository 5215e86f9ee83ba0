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

// The first field of a row's kept fields.
QStringRef firstField(const QStringRef &fields)
{
    const int comma = fields.indexOf(QLatin1Char(','));
    return comma < 0 ? fields : fields.left(comma);
}

} // namespace

CsvColumnReader::CsvColumnReader(int fieldCount, Duplicates duplicates, Keys keys, int maxRows)
    : m_fieldCount(fieldCount)
    , m_duplicates(duplicates)
    , m_keys(keys)
    , m_maxRows(maxRows)
{
}

bool CsvColumnReader::read(const QString &path, const std::function<bool()> &stopped)
{
    clear();
    m_acceptedLines = 0;
    m_skippedLines = 0;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileSize)
        return false;
    QTextStream stream(&file);
    // The services write these files in the Chinese Windows code page.
    stream.setCodec(QTextCodec::codecForName("GBK"));

    // The stream takes "\n", "\r\n" and a "\r" that ends the file as line ends.
    QString line;
    for (int lines = 0; stream.readLineInto(&line); ++lines) {
        if (stopped && lines % LinesAsked == 0 && stopped()) {
            clear();
            return false;
        }
        if (line.isEmpty())
            continue;
        const int end = fieldsEnd(line);
        if (end < 0 || !accepts(line, end)) {
            ++m_skippedLines;
            continue;
        }
        if (!add(line.leftRef(end))) {
            clear();
            return false;
        }
        ++m_acceptedLines;
    }
    return true;
}

QList<QVariantList> CsvColumnReader::columns(int first, int count) const
{
    QList<QVariantList> columns;
    for (int i = 0; i < m_fieldCount; ++i) {
        columns.append(QVariantList());
        columns.last().reserve(count);
    }
    for (int row = first; row < first + count; ++row) {
        int begin = m_rowBegin.at(row);
        for (int i = 0; i < m_fieldCount; ++i) {
            // A row holds exactly fieldCount - 1 commas.
            const int end = i + 1 < m_fieldCount ? m_text.indexOf(QLatin1Char(','), begin) : m_rowEnd.at(row);
            columns[i].append(m_text.mid(begin, end - begin));
            begin = end + 1;
        }
    }
    return columns;
}

// Where the line's first fieldCount fields end; -1 when it has fewer. The rest of a line is
// never split, however many commas it holds.
int CsvColumnReader::fieldsEnd(const QString &line) const
{
    int end = -1;
    for (int field = 0; field < m_fieldCount; ++field) {
        if (end == line.size())
            return -1;
        end = line.indexOf(QLatin1Char(','), end + 1);
        if (end < 0)
            end = line.size();
    }
    return end;
}

bool CsvColumnReader::accepts(const QString &line, int fieldsEnd) const
{
    return m_keys == AnyKey
           || (isSegment(firstField(line.leftRef(fieldsEnd))) && !line.contains(QLatin1Char('\r')));
}

// False when the row would be one past maxRows.
bool CsvColumnReader::add(const QStringRef &fields)
{
    if (m_duplicates == LastLineWins) {
        const QString key = firstField(fields).toString();
        const auto known = m_rowOfKey.constFind(key);
        if (known != m_rowOfKey.constEnd()) {
            const int row = known.value();
            // A line no longer than the one it replaces takes its place, so that a key repeated
            // on every line holds one line's text.
            if (fields.size() <= m_rowEnd.at(row) - m_rowBegin.at(row)) {
                m_text.replace(m_rowBegin.at(row), fields.size(), fields.constData(), fields.size());
                m_rowEnd[row] = m_rowBegin.at(row) + fields.size();
            } else {
                m_rowBegin[row] = m_text.size();
                m_text.append(fields);
                m_rowEnd[row] = m_text.size();
            }
            return true;
        }
        if (rowCount() == m_maxRows)
            return false;
        m_rowOfKey.insert(key, rowCount());
    } else if (rowCount() == m_maxRows) {
        return false;
    }
    m_rowBegin.append(m_text.size());
    m_text.append(fields);
    m_rowEnd.append(m_text.size());
    return true;
}

void CsvColumnReader::clear()
{
    m_text.clear();
    m_rowBegin.clear();
    m_rowEnd.clear();
    m_rowOfKey.clear();
}
