#pragma once

#include <QString>
#include <QVariant>

// The rows a task table's model shows while it has no list: empty rows, one of them with a
// text ("正在读取...", "暂无信息") in one column. No rows: the model shows its list.
struct PlaceholderRows
{
    int rows = 0;
    int row = 0;
    int column = 0;
    QString text;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;

    bool shows() const { return rows > 0; }
    // The cell's data for role.
    QVariant data(int cellRow, int cellColumn, int role) const
    {
        if (cellRow != row || cellColumn != column)
            return QVariant();
        if (role == Qt::DisplayRole)
            return text;
        if (role == Qt::TextAlignmentRole)
            return int(alignment);
        return QVariant();
    }
};
