#pragma once

#include <shared/common/PlaceholderRows.h>

#include <QAbstractTableModel>
#include <QMultiMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace checktabs {

// The finished tasks a tab shows, one row a task, each task its texts only. A new list changes
// the rows it differs in (tasks matched by the key of column 0): a refresh costs what changed,
// and the view keeps the rows, their ticks and selection. The changes are planned on any thread
// against a copy of the rows (plan()), and applied on the model's (apply()). While no list
// shows, the rows are a placeholder: empty rows with one text. Displayed numbers and times sort
// as numbers.
class FinishedModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The value the rows sort by.
    static constexpr int SortRole = Qt::UserRole + 10;

    struct Columns
    {
        // Column 0 holds the task's key (and its tick), the column after the last key its buttons.
        QStringList keys;
        QStringList headers;
        QStringList integerKeys;
        QStringList realKeys;
        QStringList timeKeys;
        // Keys without a text of their own (a mark a widget shows).
        QStringList markKeys;
    };
    // The shown text and alignment of a cell, when a tab changes them.
    using Adjust = std::function<void(const QString &key, const QString &value, QVariant *display,
                                      Qt::Alignment *alignment)>;

    // A task's texts. The tasks of a list share one string, as a heavy user's list holds
    // hundreds of thousands: an allocation a text would cost more than the texts.
    struct Task
    {
        // From start: the count of columns and the ends of their texts (two characters each),
        // then the texts.
        QString texts;
        int start = 0;
        bool ticked = false;

        // The text of column (0: the key).
        QStringRef text(int column) const;
        bool sameTexts(const Task &other) const;
        // The task's part of texts.
        QStringRef block() const;

    private:
        int end(int column) const;
    };

    // The rows as they show, a value another thread may plan against.
    struct Rows
    {
        // No list shows: a list is laid anew.
        bool placeholder = true;
        QStringList keys;
        QVector<Task> tasks;
    };
    // What a list changes in the rows it was planned against.
    struct Changes
    {
        // Every row laid anew, with tasks.
        bool reset = false;
        // The tasks of a reset; else the tasks added, after the others.
        QVector<Task> tasks;
        // Runs of rows removed (first and last row), the last run first.
        QVector<QPair<int, int>> removed;
        // Rows changed, counted once the runs are removed, with their new texts.
        QVector<QPair<int, Task>> changed;
    };

    FinishedModel(const Columns &columns, Adjust adjust, QObject *parent = nullptr);

    Rows rows() const;
    // The changes that make shown show list (a row map of the keys); any thread.
    static Changes plan(const Rows &shown, const QMultiMap<QString, QString> &list);
    // Counts the lists shown: rows of an earlier version are gone or other.
    quint64 version() const { return m_version; }
    // Applies changes planned against the rows of this version.
    void apply(Changes changes);
    void showPlaceholder(int rows, int row, int column, const QString &text);
    bool isPlaceholder() const { return m_placeholder.shows(); }

    void tickAll(bool ticked);
    // The key of a task's row (column 0); empty on a placeholder.
    QString key(int row) const;
    // The value of key of a task's row; empty on a placeholder.
    QString value(int row, const QString &key) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    enum class Kind { Text, Integer, Real, Time, Mark, Key };

    static QVector<Task> read(const QStringList &keys, const QMultiMap<QString, QString> &list);
    // The tasks with their texts in a string of their own, so that they keep no list's alive.
    static QVector<Task> repacked(QVector<Task> tasks);
    // The changes from shown to tasks in place; false when two tasks or two rows share a key, or
    // when more than MostSteps runs of rows go or rows change.
    static bool update(const QVector<Task> &shown, const QVector<Task> &tasks, Changes *changes);
    static constexpr int MostSteps = 32;
    void reset(QVector<Task> tasks);
    QVariant shown(const QString &value, int column, QVariant *toolTip, Qt::Alignment *alignment) const;

    Columns m_columns;
    QVector<Kind> m_kinds;
    Adjust m_adjust;
    QVector<Task> m_tasks;
    PlaceholderRows m_placeholder;
    quint64 m_version = 0;
};

} // namespace checktabs
