#include <shared/common/RowButtons.h>
#include <shared/common/TaskTable.h>

#include <database/RowMapReader.h>

#include <TestBound.h>
#include <WidgetTest.h>

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <new>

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

// A tab's table between the widgets around it: column 1 holds the task keys, column 2 and the
// last column have width 0, and column 0 sorts the rows (descending: later keys above).
struct TabPage
{
    TabPage()
    {
        auto *layout = new QVBoxLayout(&window);
        table = new QTableWidget;
        refresh = new QPushButton(QStringLiteral("刷新"));
        other = new QLineEdit;
        layout->addWidget(table);
        layout->addWidget(refresh);
        layout->addWidget(other);
        TaskTable::setUp(table, QStringList{"", "任务单号", "文件", "状态", "查询码"}, QList<int>{20, 120, 0, 80, 0}, 1);
        table->horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);
        window.resize(360, 300);
    }

    // Fills the table with a row per key, as a tab's fill does, sorted as the header shows.
    // Column 0 holds the row's tick, column 3 a state that orders the keys otherwise (T01 "4",
    // T02 "8", T03 "2", ...), unless states are given.
    void fill(const QStringList &keys, const QMap<QString, QString> &states = {})
    {
        TaskTable::beginFill(table, keys.size());
        for (int row = 0; row < keys.size(); ++row) {
            const QString &key = keys.at(row);
            const QString state = states.value(key, QString::number(key.mid(1).toInt() * 4 % 10));
            for (int column = 0; column < table->columnCount(); ++column)
                table->setItem(row, column, TaskTable::item(key, column == 3 ? state : key));
            table->item(row, 0)->setCheckState(Qt::Unchecked);
        }
        TaskTable::endFill(table);
    }

    QStringList keysWhere(const std::function<bool(int row)> &test) const
    {
        QStringList found;
        for (int row = 0; row < table->rowCount(); ++row) {
            if (test(row))
                found << TaskTable::userText(table, row, 1);
        }
        found.sort();
        return found;
    }
    QStringList tickedKeys() const
    {
        return keysWhere([this](int row) { return table->item(row, 0)->checkState() == Qt::Checked; });
    }
    QStringList selectedKeys() const
    {
        return keysWhere([this](int row) { return table->item(row, 1)->isSelected(); });
    }
    QStringList shownStates() const
    {
        QStringList states;
        for (int row = 0; row < table->rowCount(); ++row)
            states << table->item(row, 3)->text();
        return states;
    }

    // Fills the table with keys, shows the page and puts the focus on the table's cell
    // (the row of key, column); false when the window did not become active.
    bool open(const QStringList &keys, const QString &key, int column)
    {
        fill(keys);
        window.show();
        if (!QTest::qWaitForWindowActive(&window, TestBound::remainingMs()))
            return false;
        table->setFocus(Qt::TabFocusReason);
        table->setCurrentCell(table->row(table->findItems(key, Qt::MatchExactly).constFirst()), column);
        return currentKey() == key;
    }

    void placeholder() { TaskTable::showPlaceholder(table, 5, 2, 3, QStringLiteral("正在读取..."), Qt::AlignCenter); }

    QString currentKey() const { return TaskTable::userText(table, table->currentRow(), 1); }

    // The fill's deferred work has run once an event queued after it has.
    static bool settle()
    {
        bool settled = false;
        QMetaObject::invokeMethod(
            qApp, [&settled] { settled = true; }, Qt::QueuedConnection);
        return TestBound::waitUntil([&settled] { return settled; });
    }

    QWidget window;
    QTableWidget *table;
    QPushButton *refresh;
    QLineEdit *other;
};

// Every button of this class lies at the same address, one at a time: as the memory of a
// deleted widget is taken again by the next widget made.
class SameAddressButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

    static void *operator new(std::size_t size);
    static void operator delete(void *memory);
};

alignas(SameAddressButton) unsigned char sameAddress[sizeof(SameAddressButton)];
bool sameAddressTaken = false;

void *SameAddressButton::operator new(std::size_t size)
{
    if (sameAddressTaken || size > sizeof(sameAddress))
        throw std::bad_alloc();
    sameAddressTaken = true;
    return sameAddress;
}

void SameAddressButton::operator delete(void *)
{
    sameAddressTaken = false;
}

QStringList keys(int first, int last)
{
    QStringList list;
    for (int key = first; key <= last; ++key)
        list << QStringLiteral("T%1").arg(key, 2, 10, QLatin1Char('0'));
    return list;
}

} // namespace

// The Control/Shift selection switch that every multi-selection table of the pages shares, the
// keyboard's place kept across refills, and the keys over columns of width 0.
class tst_TaskTable : public QObject
{
    Q_OBJECT

private slots:
    void refillKeepsTheFocusAndTheCurrentCell_data();
    void refillKeepsTheFocusAndTheCurrentCell();
    void refillLeavesAFocusTheUserMoved_data();
    void refillLeavesAFocusTheUserMoved();
    void refillKeepsTheTicksTheSelectionAndTheSortByTask_data();
    void refillKeepsTheTicksTheSelectionAndTheSortByTask();
    void refillSelectsEachRunOfRowsAsOneRange();
    void refillKeepsTheRowsInView_data();
    void refillKeepsTheRowsInView();
    void refillForgetsTheRowsWidgets_data();
    void refillForgetsTheRowsWidgets();
    void keysPassOverColumnsOfWidthZero_data();
    void keysPassOverColumnsOfWidthZero();
    void selectionKeysSwitchTheModeAndAreEaten_data();
    void selectionKeysSwitchTheModeAndAreEaten();
    void clicksToggleRowsAndHeldKeysSelectAsExtended_data();
    void clicksToggleRowsAndHeldKeysSelectAsExtended();
    void viewsOfOnePageSwitchTogether();
    void recordsOfALongRowMapAreReadInOnePass();
};

void tst_TaskTable::refillKeepsTheFocusAndTheCurrentCell_data()
{
    QTest::addColumn<bool>("placeholder");
    QTest::addColumn<int>("added");

    QTest::newRow("a placeholder before each fill") << true << 0;
    QTest::newRow("fills alone") << false << 0;
    QTest::newRow("rows added above it") << true << 2;
}

// Three refreshes in a row, as a tab's sync brings them: the focus stays in the table, on the
// row of the same task and in the same column, wherever the row now lies.
void tst_TaskTable::refillKeepsTheFocusAndTheCurrentCell()
{
    QFETCH(bool, placeholder);
    QFETCH(int, added);

    TabPage page;
    QVERIFY(page.open(keys(1, 5), QStringLiteral("T03"), 3));
    const int rowBefore = page.table->currentRow();

    int last = 5;
    for (int refresh = 1; refresh <= 3; ++refresh) {
        if (placeholder) {
            page.placeholder();
            // The disabled placeholder sends the focus on.
            QCOMPARE(QApplication::focusWidget(), page.refresh);
        }
        last += added;
        page.fill(keys(1, last));
        KOV_TRY_VERIFY2(QApplication::focusWidget() == page.table && page.currentKey() == QLatin1String("T03"),
                        qPrintable(QStringLiteral("refresh %1").arg(refresh)));
        QCOMPARE(page.table->currentColumn(), 3);
    }
    QCOMPARE(page.table->currentRow(), rowBefore + 3 * added);
    // The keys go on from the kept cell.
    QTest::keyClick(page.table, Qt::Key_Down);
    QCOMPARE(page.currentKey(), QStringLiteral("T02"));
}

void tst_TaskTable::refillLeavesAFocusTheUserMoved_data()
{
    QTest::addColumn<bool>("movedUnderPlaceholder");

    QTest::newRow("the table did not have the focus") << false;
    QTest::newRow("moved on while the placeholder showed") << true;
}

void tst_TaskTable::refillLeavesAFocusTheUserMoved()
{
    QFETCH(bool, movedUnderPlaceholder);

    TabPage page;
    QVERIFY(page.open(keys(1, 5), QStringLiteral("T04"), 3));
    if (!movedUnderPlaceholder)
        page.other->setFocus(Qt::TabFocusReason);
    page.placeholder();
    if (movedUnderPlaceholder)
        page.other->setFocus(Qt::TabFocusReason);
    page.fill(keys(1, 5));
    QVERIFY(TabPage::settle());
    QCOMPARE(QApplication::focusWidget(), page.other);
}

void tst_TaskTable::refillKeepsTheTicksTheSelectionAndTheSortByTask_data()
{
    QTest::addColumn<bool>("ticksFollowSelection");

    // As the upload lists: a tick is the user's own, set without selecting the row.
    QTest::newRow("ticks without a selection") << false;
    // As the self-select task list: the ticks follow the selection of several rows; then
    // "全选" and a single untick set them apart from it.
    QTest::newRow("several rows selected, ticks following them") << true;
}

// Three refreshes as a tab's sync brings them, tasks coming in and the states changing under
// the user's sort on "状态": the ticks and the selection stay on the same tasks, and the rows
// stay sorted as the user chose.
void tst_TaskTable::refillKeepsTheTicksTheSelectionAndTheSortByTask()
{
    QFETCH(bool, ticksFollowSelection);

    TabPage page;
    QTableWidget *table = page.table;
    page.fill(keys(1, 6));
    page.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page.window, TestBound::remainingMs()));
    QHeaderView *header = table->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(3) + 10, header->height() / 2));
    QCOMPARE(header->sortIndicatorSection(), 3);
    const Qt::SortOrder order = header->sortIndicatorOrder();

    QStringList selected;
    const QStringList ticked{QStringLiteral("T02"), QStringLiteral("T04")};
    if (ticksFollowSelection) {
        table->setSelectionMode(QAbstractItemView::MultiSelection);
        connect(table, &QTableWidget::itemSelectionChanged, table, [table] { TaskTable::ticksFollowSelection(table); });
        selected = QStringList{QStringLiteral("T02"), QStringLiteral("T05")};
        for (const QString &key : selected) {
            const int row = table->row(table->findItems(key, Qt::MatchExactly).constFirst());
            table->selectionModel()->select(table->model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        QCOMPARE(page.tickedKeys(), selected);
        TaskTable::tickAll(table, Qt::Checked);
        for (int row = 0; row < table->rowCount(); ++row) {
            if (!ticked.contains(TaskTable::userText(table, row, 1)))
                table->item(row, 0)->setCheckState(Qt::Unchecked);
        }
    } else {
        for (const QString &key : ticked)
            table->findItems(key, Qt::MatchExactly).constFirst()->setCheckState(Qt::Checked);
    }
    QCOMPARE(page.tickedKeys(), ticked);
    QCOMPARE(page.selectedKeys(), selected);

    for (int refresh = 1; refresh <= 3; ++refresh) {
        const TaskTable::Marks marks = TaskTable::remember(table, 1);
        // T02 changes its state; a task comes in.
        page.fill(keys(1, 6 + refresh), {{QStringLiteral("T02"), QString::number(refresh * 3)}});
        TaskTable::restore(table, 1, marks, {!ticksFollowSelection, false});
        const QString context = QStringLiteral("refresh %1").arg(refresh);
        QVERIFY2(page.tickedKeys() == ticked, qPrintable(context));
        // Without a selection before, the first row is selected.
        QVERIFY2(page.selectedKeys()
                     == (ticksFollowSelection ? selected : QStringList{TaskTable::userText(table, 0, 1)}),
                 qPrintable(context));
        QCOMPARE(header->sortIndicatorSection(), 3);
        QCOMPARE(header->sortIndicatorOrder(), order);
        QStringList sorted = page.shownStates();
        std::stable_sort(sorted.begin(), sorted.end());
        if (order == Qt::DescendingOrder)
            std::reverse(sorted.begin(), sorted.end());
        QVERIFY2(page.shownStates() == sorted, qPrintable(context));
    }
}

void tst_TaskTable::refillKeepsTheRowsInView_data()
{
    QTest::addColumn<bool>("keyShown");
    QTest::addColumn<bool>("placeKept"); // marks of the view's place, not of a selection alone
    QTest::newRow("its key in sight") << true << true;
    QTest::newRow("its key in a column of width 0") << false << true;
    QTest::newRow("a selection alone, as a query's") << true << false;
}

// A refresh that brings a task in above leaves the rows the user reads where they were, with the
// chosen task chosen, also where the key column is hidden; marks of a selection alone leave the
// chosen row in sight.
void tst_TaskTable::refillKeepsTheRowsInView()
{
    QFETCH(bool, keyShown);
    QFETCH(bool, placeKept);

    TabPage page;
    QTableWidget *table = page.table;
    if (!keyShown)
        table->setColumnHidden(1, true);
    page.fill(keys(1, 60));
    page.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page.window, TestBound::remainingMs()));
    // Later keys above: T60 first. The user chose T55 and scrolled on to read T30 at the top.
    const auto rowOf = [table](const QString &key) {
        for (int row = 0; row < table->rowCount(); ++row) {
            if (TaskTable::userText(table, row, 1) == key)
                return row;
        }
        return -1;
    };
    table->selectRow(rowOf(QStringLiteral("T55")));
    if (placeKept)
        table->scrollTo(table->model()->index(rowOf(QStringLiteral("T30")), 0), QAbstractItemView::PositionAtTop);
    const auto topKey = [table] { return TaskTable::userText(table, table->rowAt(0), 1); };
    const QString top = topKey();
    QCOMPARE(top, placeKept ? QStringLiteral("T30") : QStringLiteral("T60"));

    for (int refresh = 1; refresh <= 3; ++refresh) {
        TaskTable::Marks marks = TaskTable::remember(table, 1);
        if (!placeKept)
            marks = TaskTable::Marks{marks.selected, {}};
        page.fill(keys(1, 60 + refresh));
        TaskTable::restore(table, 1, marks);
        const QString context = QStringLiteral("refresh %1").arg(refresh);
        QVERIFY2(page.selectedKeys() == QStringList{QStringLiteral("T55")}, qPrintable(context));
        if (placeKept) {
            QVERIFY2(topKey() == top, qPrintable(context + QStringLiteral(": ") + topKey()));
        } else {
            const int chosen = rowOf(QStringLiteral("T55"));
            const int last = table->rowAt(table->viewport()->height() - 1);
            QVERIFY2(table->rowAt(0) <= chosen && (last < 0 || chosen <= last), qPrintable(context));
        }
    }
}

// A whole table selected ("全选" of a page whose ticks follow the selection) comes back as one
// range, and rows apart as one range each: the view checks each cell it paints against every
// range, so a range per row makes each refresh of a long list cost the square of its rows.
void tst_TaskTable::refillSelectsEachRunOfRowsAsOneRange()
{
    TabPage page;
    QTableWidget *table = page.table;
    table->setSelectionMode(QAbstractItemView::MultiSelection);
    page.fill(keys(1, 40));
    table->selectAll();
    TaskTable::Marks marks = TaskTable::remember(table, 1);
    QCOMPARE(marks.selected.size(), 40);
    page.fill(keys(1, 40));
    TaskTable::restore(table, 1, marks, {false, false});
    QCOMPARE(page.selectedKeys().size(), 40);
    QCOMPARE(table->selectionModel()->selection().size(), 1);

    // T05 to T09 and T20 to T21 stay; T30 is gone from the list.
    marks.selected = keys(5, 9) + keys(20, 21) + QStringList{QStringLiteral("T30")};
    page.fill(keys(1, 29));
    TaskTable::restore(table, 1, marks, {false, false});
    QCOMPARE(page.selectedKeys(), keys(5, 9) + keys(20, 21));
    QCOMPARE(table->selectionModel()->selection().size(), 2);
}

void tst_TaskTable::refillForgetsTheRowsWidgets_data()
{
    QTest::addColumn<bool>("placeholder");

    QTest::newRow("a fill") << false;
    QTest::newRow("a placeholder") << true;
}

// A refill takes the widgets of the rows it removes out of the table. A widget made later at
// the address of such a row button (one of the dialog the button opened, say) then takes the
// focus from the table without taking its current cell along.
void tst_TaskTable::refillForgetsTheRowsWidgets()
{
    QFETCH(bool, placeholder);

    TabPage page;
    QVERIFY(page.open(keys(1, 3), QStringLiteral("T02"), 3));
    const QPointer<QPushButton> rowButton = new SameAddressButton(QStringLiteral("查看"));
    RowButtons::place(page.table, 0, 3, rowButton);
    if (placeholder)
        page.placeholder();
    page.fill(keys(1, 3));
    KOV_TRY_VERIFY(!rowButton && QApplication::focusWidget() == page.table && page.currentKey() == QLatin1String("T02"));

    auto *dialogWidget = new SameAddressButton(QStringLiteral("确定"), &page.window);
    page.window.layout()->addWidget(dialogWidget);
    dialogWidget->show();
    dialogWidget->setFocus(Qt::OtherFocusReason);
    QCOMPARE(QApplication::focusWidget(), dialogWidget);
    QCOMPARE(page.currentKey(), QStringLiteral("T02"));
    QCOMPARE(page.table->currentColumn(), 3);
}

void tst_TaskTable::keysPassOverColumnsOfWidthZero_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to");

    QTest::newRow("End") << 0 << int(Qt::Key_End) << 3;
    QTest::newRow("Right") << 1 << int(Qt::Key_Right) << 3;
    QTest::newRow("Right at the last shown column") << 3 << int(Qt::Key_Right) << 3;
    QTest::newRow("Left") << 3 << int(Qt::Key_Left) << 1;
}

// Columns of width 0 hold values the code reads; no key moves the cursor there.
void tst_TaskTable::keysPassOverColumnsOfWidthZero()
{
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, to);

    TabPage page;
    QVERIFY(page.open(keys(1, 3), QStringLiteral("T03"), from));
    QTest::keyClick(page.table, Qt::Key(key));
    QCOMPARE(page.table->currentColumn(), to);
    QCOMPARE(TaskTable::userText(page.table, page.table->currentRow(), 4), QStringLiteral("T03"));
}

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
