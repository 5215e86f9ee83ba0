#include "StagedIdList_p.h"

#include "DbOperation_p.h"

#include <QVariantList>

StagedIdList::StagedIdList(DbOperation &op, const QStringList &ids)
    : m_op(op)
{
    // Text affinity, like the id columns the list is compared with.
    m_staged = m_op.exec(QStringLiteral("create table if not exists tmp_staged_ids (id text)"))
               && m_op.exec(QStringLiteral("delete from tmp_staged_ids"));
    if (ids.isEmpty() || !m_staged)
        return;
    QVariantList values;
    values.reserve(ids.size());
    // A null text would bind as NULL, and one NULL makes every "not in" unknown.
    for (const QString &id : ids)
        values.append(id.isNull() ? QStringLiteral("") : id);
    m_staged = m_op.execBatch(QStringLiteral("insert into tmp_staged_ids (id) values (?)"), {values});
}

StagedIdList::~StagedIdList()
{
    m_op.exec(QStringLiteral("delete from tmp_staged_ids"));
}

QString StagedIdList::select()
{
    return QStringLiteral("select id from tmp_staged_ids");
}
