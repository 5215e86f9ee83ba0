#pragma once

#include <QByteArray>
#include <QMultiMap>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <functional>

class TableWatch;

// One list read a part at a time, as DbOperation::rowsInParts says; keys name its columns.
class ReadInParts
{
public:
    ReadInParts(const QString &select, const QStringList &keys, const QVariantList &values);

    // Whether the statement is of the parts' shape; one of another is not read here.
    bool parted() const { return m_parted; }
    // Reads the list; false when a part failed or the thread was asked to stop.
    bool read();
    // The rows read, in stored order: texts holds the row's columns.
    void forEachRow(const std::function<void(qint64 rowid, const QString *texts)> &row) const;
    // The rows read as a row map; none once the thread is asked to stop.
    QMultiMap<QString, QString> map() const;

private:
    Q_DISABLE_COPY(ReadInParts)

    // Reads the next part under the lock; false when it failed (or the table has no rowids);
    // done when it was the last.
    bool readPart(TableWatch &watch, QVector<qint64> &rowids, QVector<QString> &texts,
                  QVector<qint64> &deleted, bool &done);
    void drop(const QVector<qint64> &deleted);

    const QStringList m_keys;
    const QVariantList m_values;
    bool m_parted = false;
    QByteArray m_schema;
    QByteArray m_table;
    QString m_partSql;
    QString m_endSql;
    QString m_kindSql;
    QString m_firstSql;
    QString m_lastSql;

    // The rows read, in the order of their rowids, m_keys.size() texts each; a row deleted
    // since it was read keeps its place with a mark.
    QVector<qint64> m_rowids;
    QVector<QString> m_texts;
    QVector<bool> m_gone;
    // Every row before m_next has been read; m_last is the table's last rowid when the read
    // began. Rows that come later are new: missing them is reading a moment before they came.
    qint64 m_next = 0;
    qint64 m_last = 0;
    bool m_begun = false;
    int m_reads = 0;
};
