#include <shared/common/RowButtons.h>
#include <shared/common/TaskTable.h>

#include <DialogAnswerer.h>
#include <PlatformKeys.h>
#include <WidgetTest.h>
#include <TestBound.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtTest>

// A table of the service tabs, its rows' buttons placed by RowButtons: row 0 has "查看" and
// "下载" (two buttons), row 1 only "查看", row 2 a disabled "查看".
class tst_RowButtons : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void keysPressTheRowsButton_data();
    void keysPressTheRowsButton();
    void heldKeyPressesOnce_data();
    void heldKeyPressesOnce();
    void focusComesBackWhenTheDialogCloses_data();
    void focusComesBackWhenTheDialogCloses();
    void focusStaysWhereTheUserWentWhileThePressWaited();
    void tabLeavesTheTable();

private:
    QWidget m_window;
    QTableWidget *m_table = nullptr;
    QLineEdit *m_after = nullptr;
    QStringList m_pressed;
};

void tst_RowButtons::initTestCase()
{
    auto *layout = new QVBoxLayout(&m_window);
    m_table = new QTableWidget;
    m_after = new QLineEdit;
    layout->addWidget(m_table);
    layout->addWidget(m_after);
    TaskTable::setUp(m_table, QStringList{"文件名称", "查看", "下载"}, QList<int>{130, 60, 60});
    m_table->setRowCount(3);
    for (int row = 0; row < 3; ++row) {
        m_table->setItem(row, 0, TaskTable::item(QStringLiteral("号码文件%1.txt").arg(row)));
        for (int column = 1; column <= (row == 0 ? 2 : 1); ++column) {
            QPushButton *button = TaskTable::button(column == 1 ? QStringLiteral("查看") : QStringLiteral("下载"));
            button->setEnabled(row != 2);
            const QString name = QStringLiteral("%1,%2").arg(row).arg(column);
            connect(button, &QPushButton::clicked, this, [this, name] { m_pressed.append(name); });
            RowButtons::place(m_table, row, column, button);
        }
    }
    m_window.resize(360, 200);
    m_window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_window, TestBound::remainingMs()));
}

// A test with a window of its own leaves none active.
void tst_RowButtons::init()
{
    m_window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&m_window, TestBound::remainingMs()));
}

void tst_RowButtons::keysPressTheRowsButton_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("pressed");

    QTest::newRow("Enter on a button") << 0 << 2 << int(Qt::Key_Return) << "0,2";
    QTest::newRow("keypad Enter on a button") << 0 << 1 << int(Qt::Key_Enter) << "0,1";
    QTest::newRow("Space on a button") << 1 << 1 << int(Qt::Key_Space) << "1,1";
    QTest::newRow("Enter on the text of a row with one button") << 1 << 0 << int(Qt::Key_Return) << "1,1";
    QTest::newRow("Enter on the text of a row with two buttons") << 0 << 0 << int(Qt::Key_Return) << "";
    QTest::newRow("Space on the text") << 1 << 0 << int(Qt::Key_Space) << "";
    QTest::newRow("Enter on a disabled button") << 2 << 1 << int(Qt::Key_Return) << "";
    QTest::newRow("a letter on a button") << 0 << 1 << int(Qt::Key_A) << "";
}

void tst_RowButtons::keysPressTheRowsButton()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, key);
    QFETCH(QString, pressed);

    m_pressed.clear();
    m_table->setFocus();
    m_table->setCurrentCell(row, column);
    QTest::keyClick(m_table, Qt::Key(key));
    QCOMPARE(m_pressed.join(QLatin1Char(' ')), pressed);
}

void tst_RowButtons::heldKeyPressesOnce_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("key");

    QTest::newRow("Space on the button") << 1 << int(Qt::Key_Space);
    QTest::newRow("Enter on the button") << 1 << int(Qt::Key_Return);
    QTest::newRow("Enter on the row's text") << 0 << int(Qt::Key_Return);
}

// A held key sends its press again and again, as the windowing system sends it: repeats marked
// and repeats it did not mark. A button clicks once.
void tst_RowButtons::heldKeyPressesOnce()
{
    QFETCH(int, column);
    QFETCH(int, key);

    m_pressed.clear();
    m_table->setFocus();
    m_table->setCurrentCell(1, column);
    PlatformKeys::press(m_table, key);
    PlatformKeys::repeat(m_table, key, 5, PlatformKeys::Repeats::Marked);
    PlatformKeys::repeat(m_table, key, 5, PlatformKeys::Repeats::Unmarked);
    PlatformKeys::release(m_table, key);
    QCOMPARE(m_pressed, QStringList{QStringLiteral("1,1")});
}

void tst_RowButtons::focusComesBackWhenTheDialogCloses_data()
{
    QTest::addColumn<bool>("refill");

    QTest::newRow("the table as it was") << false;
    QTest::newRow("the table refilled meanwhile") << true;
}

// A row's button waits for a reply (a download), and meanwhile the user goes on to the button
// below the table: the keys typed there stay there once the press is done.
void tst_RowButtons::focusStaysWhereTheUserWentWhileThePressWaited()
{
    QTableWidget *table = new QTableWidget;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *after = new QLineEdit;
    layout->addWidget(table);
    layout->addWidget(after);
    TaskTable::setUp(table, QStringList{"文件名称", "下载"}, QList<int>{130, 60});
    table->setRowCount(1);
    table->setItem(0, 0, TaskTable::item(QStringLiteral("号码文件.txt")));
    QPushButton *button = TaskTable::button(QStringLiteral("下载"));
    // The user's click on the field while the reply is on its way.
    connect(button, &QPushButton::clicked, after, [after] { QTest::mouseClick(after, Qt::LeftButton); });
    RowButtons::place(table, 0, 1, button);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window, TestBound::remainingMs()));
    table->setFocus(Qt::TabFocusReason);
    table->setCurrentCell(0, 1);
    QTest::keyClick(table, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), after);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
    QCOMPARE(after->text(), QStringLiteral("abc"));
}

// A row's button opens a dialog without a parent (as the self-select page's "查看" does):
// once it closes, the keys go on in the table, also when the tab refilled the table meanwhile.
void tst_RowButtons::focusComesBackWhenTheDialogCloses()
{
    QFETCH(bool, refill);

    QTableWidget *table = new QTableWidget;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *after = new QPushButton(QStringLiteral("刷新"));
    layout->addWidget(table);
    layout->addWidget(after);
    TaskTable::setUp(table, QStringList{"文件名称", "查看"}, QList<int>{130, 60});
    const auto fill = [table, this] {
        TaskTable::beginFill(table, 2);
        for (int row = 0; row < 2; ++row) {
            table->setItem(row, 0, TaskTable::item(QStringLiteral("号码文件%1.txt").arg(row)));
            QPushButton *button = TaskTable::button(QStringLiteral("查看"));
            connect(button, &QPushButton::clicked, this, [] {
                QMessageBox::information(nullptr, QStringLiteral("详情"), QStringLiteral("号码文件"));
            });
            RowButtons::place(table, row, 1, button);
        }
        TaskTable::endFill(table);
    };
    fill();
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window, TestBound::remainingMs()));
    table->setFocus(Qt::TabFocusReason);
    table->setCurrentCell(1, 1);

    DialogAnswerer answerer;
    answerer.handle([&](QWidget *dialog) {
        if (refill) {
            TaskTable::showPlaceholder(table, 3, 1, 0, QStringLiteral("正在读取..."), Qt::AlignCenter);
            fill();
        }
        static_cast<QMessageBox *>(dialog)->accept();
    });
    QTest::keyClick(table, Qt::Key_Return);
    QCOMPARE(answerer.seenTitles(), QStringList{QStringLiteral("详情")});
    KOV_TRY_VERIFY(QApplication::focusWidget() == table
                   && TaskTable::userText(table, table->currentRow(), 0) == QStringLiteral("号码文件1.txt"));
    QCOMPARE(table->currentColumn(), 1);
}

// The buttons take no focus: the table is one stop of the chain.
void tst_RowButtons::tabLeavesTheTable()
{
    m_table->setFocus();
    m_table->setCurrentCell(0, 1);
    QTest::keyClick(m_table, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_after);
}

KOV_WIDGET_TEST_MAIN(tst_RowButtons)
#include "tst_RowButtons.moc"
