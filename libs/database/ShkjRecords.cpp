#include "ShkjRecords_p.h"

#include "DbOperation_p.h"
#include "RowMapReader.h"

QStringList ShkjRecords::keys() const
{
    QStringList keys = {
        QStringLiteral("uqrycode"),      QStringLiteral("detail"),
        QStringLiteral("hmzs"),          QStringLiteral("ltf_tj"),
        QStringLiteral("ltf_list"),      QStringLiteral("forecast_tj"),
        QStringLiteral("forecast_list"), QStringLiteral("inserttime"),
        QStringLiteral("finishtime"),    QStringLiteral("dealstatus"),
        QStringLiteral("ltfid"),
    };
    if (m_table.memo)
        keys.append(QStringLiteral("memo"));
    return keys;
}

int ShkjRecords::merge(const QMultiMap<QString, QString> &rows, const QString &userCode) const
{
    const QStringList columns = keys();
    const RowMapReader list(rows);
    DbOperation op(DbOperation::Write);
    op.exec(QLatin1String(m_table.dropRunning));
    for (int row = 0; row < list.rowCount(); ++row) {
        const QString ltfId = list.value(QStringLiteral("ltfid"), row);
        QVariantList upload{ltfId};
        if (m_table.uploadOfUser)
            upload.append(userCode);
        op.exec(QLatin1String(m_table.dropUpload), upload);

        QVariantList values;
        for (const QString &key : columns)
            values.append(list.value(key, row));
        values.append(userCode);

        if (m_table.stored == Stored::Update) {
            if (op.hasRow(QLatin1String(m_table.findStored), {ltfId})) {
                values.append(ltfId);
                op.exec(QLatin1String(m_table.replace), values);
                continue;
            }
        } else {
            // A record whose result is already cached keeps its stored values.
            if (!op.text(QLatin1String(m_table.findStored), {ltfId}).isEmpty())
                continue;
            op.exec(QLatin1String(m_table.replace), {ltfId});
        }
        op.exec(QLatin1String(m_table.insert), values);
    }
    return 0;
}

QMultiMap<QString, QString> ShkjRecords::records(const QString &userCode,
                                                 const QString &dealStatus) const
{
    QString sql = QLatin1String(m_table.select);
    QVariantList values{userCode};
    if (!dealStatus.isEmpty()) {
        sql += QLatin1String("and deal_status = ?");
        values.append(dealStatus);
    }
    // A heavy user's list is read a part at a time, so that the window's own reads go between.
    return DbOperation::rowsInParts(sql + QLatin1String(m_table.visible), keys(), values);
}

QString ShkjRecords::cachePath(const QString &ltfId) const
{
    DbOperation op;
    return op.text(QLatin1String(m_table.cachePath), {ltfId});
}

int ShkjRecords::setCachePath(const QString &ltfId, const QString &path) const
{
    DbOperation op(DbOperation::Write);
    op.exec(QLatin1String(m_table.setCachePath), {path, ltfId});
    return 0;
}

int ShkjRecords::remove(const QString &ltfId) const
{
    DbOperation op(DbOperation::Write);
    op.exec(QLatin1String(m_table.remove), {ltfId});
    return 0;
}
