#include <shared/common/TaskRowsModel.h>
#include <shared/common/TaskSortModel.h>

#include <QSortFilterProxyModel>
#include <QTest>

namespace {

// A task known by the text of its first column.
struct Task
{
    TaskTexts texts;

    QStringRef key() const { return texts.text(0); }
    int group() const { return 0; }
};

enum Column { KeyColumn, TextColumn, NumberColumn, ShownColumn, ColumnCount };

// Rows of a key (sorting alike), a text shown as it is, a number, and a text shown as what
// follows its colon; it counts the values a sort asks of it and the columns it is asked about.
class Rows : public TaskRowsModel<Task>
{
public:
    Rows()
        : TaskRowsModel({"", "text", "number", "shown"}, nullptr)
    {
    }

    // Shows the tasks of texts (key, text, number, shown), laid anew or changed in place.
    void show(const QVector<QStringList> &texts)
    {
        const QVector<TaskTexts> packed = TaskTexts::pack(texts.size(), ColumnCount, [&](int task, int column) {
            return texts.at(task).at(column);
        });
        QVector<Task> tasks(packed.size());
        for (int i = 0; i < packed.size(); ++i)
            tasks[i].texts = packed.at(i);
        apply(plan(shown(), tasks));
    }

    mutable int values = 0;
    mutable int columnsAsked = 0;

protected:
    QVariant cell(const Task &task, int column, int role) const override
    {
        if (role != SortRole && role != Qt::DisplayRole)
            return QVariant();
        if (role == SortRole)
            ++values;
        const QString text = task.texts.text(column).toString();
        switch (column) {
        case KeyColumn:
            return QString();
        case NumberColumn:
            return text.toInt();
        case ShownColumn:
            return text.section(QLatin1Char(':'), 1);
        default:
            return text;
        }
    }

    SortBy columnSort(int column) const override
    {
        ++columnsAsked;
        switch (column) {
        case KeyColumn:
            return SortBy::Nothing;
        case TextColumn:
            return SortBy::Text;
        default:
            return SortBy::Role;
        }
    }
};

// The model's rows in the order proxy shows them.
QVector<int> order(const QSortFilterProxyModel &proxy)
{
    QVector<int> rows;
    for (int row = 0; row < proxy.rowCount(); ++row)
        rows << proxy.mapToSource(proxy.index(row, 0)).row();
    return rows;
}

// Tasks with equal, empty, differently cased, numeric and non-Latin texts; each text column's
// order differs from the others' and from the tasks' order.
QVector<QStringList> someTasks()
{
    return {{"k0", "b", "12", "z:b"},      {"k1", "", "9", "a:"},          {"k2", "B", "", "y:B"},
            {"k3", "b", "12", "x:b"},      {"k4", "中文", "-3", "w:中文"}, {"k5", "a", "x", "v:a"},
            {"k6", "", "9", "u:"},         {"k7", "ab", "0", "t:ab"},      {"k8", "é", "12", "s:é"},
            {"k9", "b ", "100", "r:b "}};
}

} // namespace

class tst_TaskSortModel : public QObject
{
    Q_OBJECT

private slots:
    void sortsAsItsSortRoleSortsBothWays_data();
    void sortsAsItsSortRoleSortsBothWays();
    void aSortByTheKeyColumnComparesNoRows();
};

void tst_TaskSortModel::sortsAsItsSortRoleSortsBothWays_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<bool>("inPlace");
    const QList<QPair<const char *, int>> columns{
        {"key", KeyColumn}, {"text", TextColumn}, {"number", NumberColumn}, {"text shown otherwise", ShownColumn}};
    for (const auto &column : columns) {
        const bool inPlace = column.second == KeyColumn || column.second == TextColumn;
        QTest::addRow("%s ascending", column.first) << column.second << false << inPlace;
        QTest::addRow("%s descending", column.first) << column.second << true << inPlace;
    }
}

// Each column sorts the rows as a sort by the values of its sort role does (the order the view
// showed), equal texts in the model's order both ways, also as rows come and change in a sorted
// view; a column of texts shown as they are, and the key column, ask no value of a row.
void tst_TaskSortModel::sortsAsItsSortRoleSortsBothWays()
{
    QFETCH(int, column);
    QFETCH(bool, descending);
    QFETCH(bool, inPlace);
    const Qt::SortOrder sortOrder = descending ? Qt::DescendingOrder : Qt::AscendingOrder;
    // The same rows, sorted by the values of the sort role.
    Rows rows;
    Rows same;
    QVector<QStringList> tasks = someTasks();
    rows.show(tasks);
    same.show(tasks);
    TaskSortModel sorted(&rows, nullptr);
    QSortFilterProxyModel byRole;
    byRole.setSortRole(TaskTableModel::SortRole);
    byRole.setSourceModel(&same);

    rows.values = 0;
    sorted.sort(column, sortOrder);
    QCOMPARE(rows.values == 0, inPlace);
    byRole.sort(column, sortOrder);
    QCOMPARE(order(sorted), order(byRole));

    // Rows come after the others and two change: each sorted view places them where it sorts.
    tasks[3][column] = tasks[3][column] + "a";
    tasks[6][column] = QString();
    tasks << QStringList{"k10", "b", "12", "q:b"} << QStringList{"k11", "", "", ""} << QStringList{"k12", "B", "9", "p:B"};
    rows.values = 0;
    rows.show(tasks);
    same.show(tasks);
    QCOMPARE(rows.rowCount(), tasks.size());
    QCOMPARE(rows.values == 0, inPlace);
    QCOMPARE(order(sorted), order(byRole));
}

// A heavy user's list shows sorted by the key column, whose rows all sort alike (as the view
// sorts a list after a placeholder while the user chose no column): the rows stay in the
// model's order, none is compared, and rows already in that order are not laid out again.
void tst_TaskSortModel::aSortByTheKeyColumnComparesNoRows()
{
    Rows rows;
    QVector<QStringList> tasks;
    for (int i = 0; i < 1000; ++i)
        tasks << QStringList{QStringLiteral("k%1").arg(i), QString::number(i % 7), QString::number(i), QString()};
    rows.show(tasks);
    TaskSortModel sorted(&rows, nullptr);
    QVector<int> modelOrder;
    for (int row = 0; row < tasks.size(); ++row)
        modelOrder << row;

    sorted.sort(TextColumn, Qt::DescendingOrder);
    QVERIFY(order(sorted) != modelOrder);
    rows.columnsAsked = 0;
    sorted.sort(KeyColumn, Qt::DescendingOrder);
    QCOMPARE(order(sorted), modelOrder);
    QVERIFY2(rows.columnsAsked <= 1, qPrintable(QString::number(rows.columnsAsked)));

    int laidOut = 0;
    connect(&sorted, &QAbstractItemModel::layoutChanged, this, [&laidOut] { ++laidOut; });
    for (const Qt::SortOrder sortOrder : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        rows.columnsAsked = 0;
        sorted.sort(KeyColumn, sortOrder);
        QCOMPARE(order(sorted), modelOrder);
        QVERIFY2(rows.columnsAsked <= 1, qPrintable(QString::number(rows.columnsAsked)));
    }
    QCOMPARE(laidOut, 0);
}

QTEST_GUILESS_MAIN(tst_TaskSortModel)
#include "tst_TaskSortModel.moc"
