#include "RowMapReader.h"

RowMapReader::RowMapReader(const QMultiMap<QString, QString> &map)
    : m_map(map)
    , m_rowCount(rowCount(map))
{
}

QString RowMapReader::value(const QString &key, int row) const
{
    auto it = m_columns.find(key);
    if (it == m_columns.end())
        it = m_columns.insert(key, m_map.values(key));
    return row >= 0 && row < it->size() ? it->at(row) : QString();
}

int RowMapReader::rowCount(const QMultiMap<QString, QString> &map)
{
    // From key to key: a list of hundreds of thousands of rows has a few keys.
    int keys = 0;
    for (auto it = map.cbegin(); it != map.cend(); it = map.upperBound(it.key()))
        ++keys;
    return keys == 0 ? 0 : map.size() / keys;
}
