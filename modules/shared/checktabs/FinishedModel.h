#pragma once

#include <shared/common/TaskRowsModel.h>

#include <QMultiMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace checktabs {

// A finished task of a check tab: its texts by column, known by the key of column 0.
struct FinishedTask
{
    TaskTexts texts;

    QStringRef key() const { return texts.text(0); }
    int group() const { return 0; }
};

// The finished tasks a tab shows, one row a task (TaskRowsModel), matched by the key of
// column 0. Displayed numbers sort as numbers; every other text, the services' times
// ("yyyy-MM-dd hh:mm:ss", whose text sorts in time order) among them, as text: as shown where
// the tab adjusts it, else where it lies (TaskTableModel::SortBy::Text).
class FinishedModel : public TaskRowsModel<FinishedTask>
{
    Q_OBJECT

public:
    struct Columns
    {
        // Column 0 holds the task's key (and its tick), the column after the last key its buttons.
        QStringList keys;
        QStringList headers;
        QStringList integerKeys;
        QStringList realKeys;
        // Keys without a text of their own (a mark a widget shows).
        QStringList markKeys;
        // Keys of the texts whose shown text and alignment the tab adjusts (Adjust).
        QStringList adjustedKeys;
    };
    // The shown text and alignment of a cell of an adjusted key; it is asked of no other.
    using Adjust = std::function<void(const QString &key, const QString &value, QVariant *display,
                                      Qt::Alignment *alignment)>;

    FinishedModel(const Columns &columns, Adjust adjust, QObject *parent = nullptr);

    const QStringList &keys() const { return m_columns.keys; }
    // The plan that makes shown show list (a row map of keys); any thread.
    static Plan plan(const Shown &shown, const QStringList &keys, const QMultiMap<QString, QString> &list);

    // The key of a task's row (column 0); empty on a placeholder.
    QString key(int row) const;
    // The value of key of a task's row; empty on a placeholder.
    QString value(int row, const QString &key) const;

protected:
    QVariant cell(const FinishedTask &task, int column, int role) const override;
    SortBy columnSort(int column) const override;

private:
    enum class Kind { Text, Adjusted, Integer, Real, Mark, Key };

    // The shown value of a cell, its tooltip where toolTip is given.
    QVariant display(const QString &value, int column, QVariant *toolTip, Qt::Alignment *alignment) const;

    Columns m_columns;
    QVector<Kind> m_kinds;
    Adjust m_adjust;
};

} // namespace checktabs
