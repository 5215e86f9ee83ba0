#include <shared/common/TaskTable.h>

#include <database/RowMapReader.h>

#include <WidgetTest.h>

#include <QKeyEvent>
#include <QListWidget>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {

std::unique_ptr<QEvent> makeEvent(QEvent::Type type, int key)
{
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease)
        return std::make_unique<QKeyEvent>(type, key, Qt::NoModifier);
    return std::make_unique<QEvent>(type);
}

// A page's filter over its table: the switch, nothing else.
class SwitchFilter : public QObject
{
public:
    explicit SwitchFilter(QAbstractItemView *view)
        : m_view(view)
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        return TaskTable::switchSelectionMode(m_view, event) || QObject::eventFilter(watched, event);
    }

private:
    QAbstractItemView *m_view;
};

// Clicks on rows of the table, all with the same keyboard modifier.
void click(QTableWidget &table, const QList<int> &rows, Qt::KeyboardModifiers modifier)
{
    for (int row : rows)
        QTest::mouseClick(table.viewport(), Qt::LeftButton, modifier,
                          table.visualRect(table.model()->index(row, 0)).center());
}

} // namespace

// The Control/Shift selection switch that every multi-selection table of the pages shares.
class tst_TaskTable : public QObject
{
    Q_OBJECT

private slots:
    void selectionKeysSwitchTheModeAndAreEaten_data();
    void selectionKeysSwitchTheModeAndAreEaten();
    void clicksToggleRowsAndHeldKeysSelectAsExtended_data();
    void clicksToggleRowsAndHeldKeysSelectAsExtended();
    void viewsOfOnePageSwitchTogether();
    void recordsOfALongRowMapAreReadInOnePass();
};

void tst_TaskTable::selectionKeysSwitchTheModeAndAreEaten_data()
{
    QTest::addColumn<QAbstractItemView::SelectionMode>("before");
    QTest::addColumn<QEvent::Type>("type");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("eaten");
    QTest::addColumn<QAbstractItemView::SelectionMode>("after");

    const auto multi = QAbstractItemView::MultiSelection;
    const auto extended = QAbstractItemView::ExtendedSelection;
    QTest::newRow("control down") << multi << QEvent::KeyPress << int(Qt::Key_Control) << true << extended;
    QTest::newRow("shift down") << multi << QEvent::KeyPress << int(Qt::Key_Shift) << true << extended;
    QTest::newRow("control up") << extended << QEvent::KeyRelease << int(Qt::Key_Control) << true << multi;
    QTest::newRow("shift up") << extended << QEvent::KeyRelease << int(Qt::Key_Shift) << true << multi;
    // Other keys reach the table: the arrows and the letters keep working.
    QTest::newRow("alt down") << multi << QEvent::KeyPress << int(Qt::Key_Alt) << false << multi;
    QTest::newRow("letter down") << multi << QEvent::KeyPress << int(Qt::Key_A) << false << multi;
    QTest::newRow("arrow up, shift held") << extended << QEvent::KeyRelease << int(Qt::Key_Down) << false
                                          << extended;
    QTest::newRow("no key") << multi << QEvent::FocusIn << 0 << false << multi;
}

void tst_TaskTable::selectionKeysSwitchTheModeAndAreEaten()
{
    QFETCH(QAbstractItemView::SelectionMode, before);
    QFETCH(QEvent::Type, type);
    QFETCH(int, key);
    QFETCH(bool, eaten);
    QFETCH(QAbstractItemView::SelectionMode, after);

    QTableWidget table;
    table.setSelectionMode(before);
    const std::unique_ptr<QEvent> event = makeEvent(type, key);
    QCOMPARE(TaskTable::switchSelectionMode(&table, event.get()), eaten);
    QCOMPARE(table.selectionMode(), after);
}

void tst_TaskTable::clicksToggleRowsAndHeldKeysSelectAsExtended_data()
{
    QTest::addColumn<QList<int>>("plain");
    QTest::addColumn<int>("key");
    QTest::addColumn<QList<int>>("held");
    QTest::addColumn<QList<int>>("afterwards");
    QTest::addColumn<QList<int>>("selected");

    using Rows = QList<int>;
    QTest::newRow("plain clicks toggle single rows") << Rows{1, 3, 5, 1} << 0 << Rows{} << Rows{} << Rows{3, 5};
    QTest::newRow("control click toggles a row") << Rows{1} << int(Qt::Key_Control) << Rows{3, 4, 3} << Rows{}
                                                 << Rows{1, 4};
    QTest::newRow("shift click selects a range") << Rows{0, 2} << int(Qt::Key_Shift) << Rows{5} << Rows{}
                                                 << Rows{0, 2, 3, 4, 5};
    QTest::newRow("shift click selects a range upwards") << Rows{4} << int(Qt::Key_Shift) << Rows{1} << Rows{}
                                                         << Rows{1, 2, 3, 4};
    QTest::newRow("after the release a click toggles again") << Rows{0, 2} << int(Qt::Key_Shift) << Rows{5}
                                                             << Rows{3, 6} << Rows{0, 2, 4, 5, 6};
}

void tst_TaskTable::clicksToggleRowsAndHeldKeysSelectAsExtended()
{
    QFETCH(QList<int>, plain);
    QFETCH(int, key);
    QFETCH(QList<int>, held);
    QFETCH(QList<int>, afterwards);
    QFETCH(QList<int>, selected);

    QTableWidget table(8, 2);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setSelectionMode(QAbstractItemView::MultiSelection);
    table.resize(300, 400);
    table.show();
    SwitchFilter filter(&table);

    click(table, plain, Qt::NoModifier);
    if (key) {
        const auto modifier = key == Qt::Key_Control ? Qt::ControlModifier : Qt::ShiftModifier;
        QTest::keyPress(&table, Qt::Key(key), modifier);
        click(table, held, modifier);
        QTest::keyRelease(&table, Qt::Key(key));
    }
    click(table, afterwards, Qt::NoModifier);

    QList<int> rows;
    for (const QModelIndex &index : table.selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    QCOMPARE(rows, selected);
}

void tst_TaskTable::viewsOfOnePageSwitchTogether()
{
    QTableWidget segments;
    QListWidget history;
    segments.setSelectionMode(QAbstractItemView::MultiSelection);
    history.setSelectionMode(QAbstractItemView::MultiSelection);

    QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QVERIFY(TaskTable::switchSelectionMode({&segments, &history}, &press));
    QCOMPARE(segments.selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(history.selectionMode(), QAbstractItemView::ExtendedSelection);

    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier);
    QVERIFY(!TaskTable::switchSelectionMode({&segments, &history}, &letter));
    QCOMPARE(history.selectionMode(), QAbstractItemView::ExtendedSelection);

    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QVERIFY(TaskTable::switchSelectionMode({&segments, &history}, &release));
    QCOMPARE(segments.selectionMode(), QAbstractItemView::MultiSelection);
    QCOMPARE(history.selectionMode(), QAbstractItemView::MultiSelection);
}

// A fill reads every record of a row map of many rows; taking a key's values again for each
// record runs past the test's time limit.
void tst_TaskTable::recordsOfALongRowMapAreReadInOnePass()
{
    const int count = 200000;
    QMultiMap<QString, QString> rows;
    for (int i = 0; i < count; ++i) {
        rows.insert("id", QString::number(i));
        rows.insert("name", QString("n%1").arg(i));
    }
    const RowMapReader reader(rows);
    QCOMPARE(reader.rowCount(), count);
    const QStringList keys{"id", "name", "none"};
    for (int i = 0; i < count; ++i) {
        const QMap<QString, QString> record = TaskTable::record(reader, keys, i);
        // The last row inserted comes first.
        if (record.value("id") != QString::number(count - 1 - i))
            QFAIL(qPrintable(QString("record %1 reads id %2").arg(i).arg(record.value("id"))));
    }
    const QMap<QString, QString> first{{"id", "199999"}, {"name", "n199999"}, {"none", ""}};
    QCOMPARE(TaskTable::record(reader, keys, 0), first);
}

KOV_WIDGET_TEST_MAIN(tst_TaskTable)
#include "tst_TaskTable.moc"
