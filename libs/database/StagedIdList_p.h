#pragma once

#include <QString>
#include <QStringList>

class DbOperation;

// A list of ids staged in an in-memory table for the length of one operation, so that a
// statement can test membership with "in (select ...)" instead of pasting the ids into its
// text or binding one parameter per id (SQLCipher 3.4 allows at most 999 of them).
// Lives inside the operation it was made for; the table is emptied again when it goes.
class StagedIdList
{
public:
    StagedIdList(DbOperation &op, const QStringList &ids);
    ~StagedIdList();

    // Whether every id was staged: a statement over a list cut short would act on the wrong rows.
    bool isStaged() const { return m_staged; }

    // Subquery yielding the staged ids as texts: "server_fid not in (" + select() + ")".
    static QString select();

private:
    Q_DISABLE_COPY(StagedIdList)

    DbOperation &m_op;
    bool m_staged = false;
};
