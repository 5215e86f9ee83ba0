#pragma once

#include "kovdatabase_global.h"

#include <QHash>
#include <QMultiMap>
#include <QString>
#include <QStringList>

// Reads a list that arrives as a row map (one value per row under each lower-case key):
// the number of rows is size() divided by the number of distinct keys, and row i is
// element i of values(key).
class KOVDATABASE_EXPORT RowMapReader
{
public:
    explicit RowMapReader(const QMultiMap<QString, QString> &map);

    int rowCount() const { return m_rowCount; }
    // Element row of values(key); "" when the key has no such element.
    QString value(const QString &key, int row) const;

    static int rowCount(const QMultiMap<QString, QString> &map);

private:
    QMultiMap<QString, QString> m_map;
    int m_rowCount;
    mutable QHash<QString, QStringList> m_columns;
};
