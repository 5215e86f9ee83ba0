/*
 * Checks EnterKey, which puts Enter handling on a dialog and its widgets. As the rows expect,
 * pressesButtons makes Enter click the focused button, runs gives a widget an Enter action of its
 * own, and waitsWhile swallows Enter while its predicate holds. Each action appends a label to
 * m_done, and a row passes when the labels equal its expected list. One dialog is built and shown
 * for all rows, so no row may close it, and each row starts with m_done empty and the dialog not
 * busy.
 */
#include <shared/common/EnterKey.h>

#include <PlatformKeys.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

// A dialog with a field that has an action of its own, a button that is not auto-default (as
// one that opens a file chooser), a check box, which leaves Enter to the dialog, and the
// default button "确定", which a held Enter presses once, and which Enter leaves alone while
// the dialog is busy (as while a list loads).
class tst_EnterKey : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void enterDoesTheFocusedWidgetsWorkOnly_data();
    void enterDoesTheFocusedWidgetsWorkOnly();

private:
    QDialog m_dialog;
    QLineEdit *m_field = nullptr;
    QPushButton *m_open = nullptr;
    QPushButton *m_ok = nullptr;
    QCheckBox *m_box = nullptr;
    QStringList m_done;
    bool m_busy = false;
};

void tst_EnterKey::initTestCase()
{
    auto *layout = new QVBoxLayout(&m_dialog);
    m_field = new QLineEdit;
    m_open = new QPushButton(QStringLiteral("打开..."));
    m_ok = new QPushButton(QStringLiteral("确定"));
    m_box = new QCheckBox(QStringLiteral("全部"));
    layout->addWidget(m_field);
    layout->addWidget(m_open);
    layout->addWidget(m_box);
    layout->addWidget(m_ok);
    // Qt's QPushButton ignores Enter when it is not auto-default, which leaves the key to the
    // dialog's default button. The rows expecting "打开" show that the filter clicks the focused
    // button instead.
    m_open->setAutoDefault(false);
    m_ok->setDefault(true);
    connect(m_open, &QPushButton::clicked, this, [this] { m_done << QStringLiteral("打开"); });
    connect(m_ok, &QPushButton::clicked, this, [this] { m_done << QStringLiteral("确定"); });
    // The filters are installed before the dialog is shown. The busy predicate reads m_busy at
    // each key, so rows can switch it without installing anything again.
    EnterKey::pressesButtons(&m_dialog);
    EnterKey::runs(m_field, [this] { m_done << QStringLiteral("定位"); });
    EnterKey::waitsWhile(&m_dialog, [this] { return m_busy; });
    m_dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&m_dialog, TestBound::remainingMs()));
}

void tst_EnterKey::init()
{
    // Rows share the dialog and the label list, so each row starts from an empty list.
    m_done.clear();
}

void tst_EnterKey::enterDoesTheFocusedWidgetsWorkOnly_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("repeats");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QStringList>("done");

    const QStringList open{QStringLiteral("打开")};
    const QStringList position{QStringLiteral("定位")};
    const QStringList ok{QStringLiteral("确定")};
    // A default-constructed set holds no modifiers.
    const Qt::KeyboardModifiers none;
    QTest::newRow("Enter on the button") << "open" << int(Qt::Key_Return) << none << 0 << false << open;
    QTest::newRow("keypad Enter on the button")
        << "open" << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 0 << false << open;
    // Held keys come as the windowing system sends them, their repeats marked or not.
    QTest::newRow("Enter held on the button") << "open" << int(Qt::Key_Return) << none << 9 << false << open;
    QTest::newRow("Enter in the field") << "field" << int(Qt::Key_Return) << none << 0 << false << position;
    QTest::newRow("Enter held in the field") << "field" << int(Qt::Key_Return) << none << 9 << false << position;
    // The check box takes no Enter, so the key reaches the default button, and ten presses still
    // click it only once.
    QTest::newRow("Enter held on the box") << "box" << int(Qt::Key_Return) << none << 9 << false << ok;
    QTest::newRow("Enter on the box while busy") << "box" << int(Qt::Key_Return) << none << 0 << true
                                                 << QStringList();
    QTest::newRow("keypad Enter on the box while busy")
        << "box" << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 0 << true << QStringList();
    QTest::newRow("Enter on the button while busy") << "open" << int(Qt::Key_Return) << none << 0 << true
                                                    << QStringList();
    QTest::newRow("Enter in the field while busy") << "field" << int(Qt::Key_Return) << none << 0 << true
                                                   << QStringList();
    // Keys the filters leave alone go on as before (the dialog takes Control+Enter for nothing).
    QTest::newRow("Control+Enter in the field")
        << "field" << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier) << 0 << false
        << QStringList();
    QTest::newRow("a letter on the button") << "open" << int(Qt::Key_A) << none << 0 << false << QStringList();
}

void tst_EnterKey::enterDoesTheFocusedWidgetsWorkOnly()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, repeats);
    QFETCH(bool, busy);
    QFETCH(QStringList, done);

    // Any focus name other than "open" or "box" selects the field.
    QWidget *focused = focus == QLatin1String("open") ? static_cast<QWidget *>(m_open)
                     : focus == QLatin1String("box")  ? static_cast<QWidget *>(m_box)
                                                      : m_field;
    focused->setFocus(Qt::TabFocusReason);
    // Busy holds only for this row's keys and is cleared before the checks, so a failing row
    // cannot leave the next one busy.
    m_busy = busy;
    if (repeats > 0) {
        PlatformKeys::press(focused, key);
        // The repeats are split between the two kinds. With 9, 4 come marked and 5 unmarked,
        // making ten presses in all with the first one.
        PlatformKeys::repeat(focused, key, repeats / 2, PlatformKeys::Repeats::Marked);
        PlatformKeys::repeat(focused, key, repeats - repeats / 2, PlatformKeys::Repeats::Unmarked);
        PlatformKeys::release(focused, key);
    } else {
        // Modifiers reach only single clicks, and every held row uses none.
        QTest::keyClick(focused, Qt::Key(key), modifiers);
    }
    m_busy = false;
    QCOMPARE(m_done, done);
    // Enter must leave the shared dialog open for the rows that follow.
    QVERIFY(m_dialog.isVisible());
}

KOV_WIDGET_TEST_MAIN(tst_EnterKey)
#include "tst_EnterKey.moc"
