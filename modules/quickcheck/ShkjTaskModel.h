#pragma once

#include "ShkjTasks.h"

#include <shared/common/PlaceholderRows.h>

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

// The rows of the quick check's task tab: queued uploads and check records, one row a task,
// each its texts only (the marks, progress and buttons are widgets of the rows in view). A new
// list changes the rows it differs in, tasks matched by their kind and id: a refresh costs what
// changed, and the view keeps the rows, their ticks and selection. While no list shows, the
// rows are a placeholder: empty rows with one text. Numbers and times sort as numbers.
class ShkjTaskModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The value the rows sort by.
    static constexpr int SortRole = Qt::UserRole + 10;

    struct Row
    {
        ShkjTasks::Task task;
        bool ticked = false;
    };
    // The rows shown, and the changes of the rows and of their ticks counted, that a plan is
    // made against.
    struct Shown
    {
        QVector<Row> rows;
        bool placeholder = true;
        quint64 version = 0;
        quint64 ticks = 0;
    };
    // How the rows change to show a list.
    struct Plan
    {
        quint64 version = 0;
        quint64 ticks = 0;
        // Every row made anew (rows); else the runs of rows removed (last first), the rows
        // changed (their rows once those are removed) and the rows added after the others.
        bool reset = true;
        QVector<Row> rows;
        QVector<QPair<int, int>> removed;
        QVector<QPair<int, ShkjTasks::Task>> changed;
        QVector<Row> added;
    };

    explicit ShkjTaskModel(QObject *parent = nullptr);

    // A copy that shares the rows' texts, to make a plan on another thread.
    Shown shown() const;
    quint64 version() const { return m_version; }
    // The plan to show tasks where shown was: the texts of the tasks left as they were go with
    // it, wherever it is made. Touches nothing but its arguments.
    static Plan plan(const Shown &shown, QVector<ShkjTasks::Task> tasks);
    // Changes the rows as plan says; false, changing nothing, when they changed since it was made.
    // A tick made since keeps to its task: the user's ticks of the rows shown win over the plan's.
    bool apply(Plan plan);
    void showPlaceholder(int rows, int row, int column, const QString &text);
    bool isPlaceholder() const { return m_placeholder.shows(); }

    void tickAll(bool ticked);
    // Ticks row and clears the tick of every other row.
    void tickOnly(int row);
    QList<int> tickedRows() const;
    // The raw value of a task's column; empty on a placeholder.
    QString value(int row, int column) const;
    bool isUpload(int row) const;
    // The number a task's widgets show (an upload's percentage).
    double number(int row) const;
    // A task's key: its kind and id. Empty on a placeholder.
    QString key(int row) const;
    // The row of the task of key; -1 when none.
    int rowOf(const QString &key) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // A task's kind and id, which share the task's text: matching tasks by it copies nothing.
    struct Key
    {
        QString id;
        bool upload;
        bool operator==(const Key &other) const { return upload == other.upload && id == other.id; }
    };
    friend uint qHash(const Key &key, uint seed) { return qHash(key.id, seed) ^ uint(key.upload); }

    static QString keyOf(const ShkjTasks::Task &task);
    static Key keyOf(const Row &row) { return {row.task.values.constFirst(), row.task.upload}; }
    // Plans the rows in place; false when two tasks or two shown rows share a key, when an upload
    // comes in before the records, or when more than MostSteps runs of rows go, rows change or
    // rows come.
    static bool planChanges(const QVector<Row> &shown, QVector<Row> &rows, Plan *plan);
    static constexpr int MostSteps = 32;
    // Ticks stay with their tasks: rows ticks as shown ticks the rows of the same keys.
    static void tickAs(const QVector<Row> &shown, QVector<Row> &rows);
    void nextVersion();
    QVariant cell(const Row &row, int column, int role) const;

    QStringList m_headers;
    QVector<Row> m_rows;
    PlaceholderRows m_placeholder;
    // Count the changes of the rows, and apart from them the ticks: a tick leaves a plan good.
    quint64 m_version = 0;
    quint64 m_ticks = 0;
};
