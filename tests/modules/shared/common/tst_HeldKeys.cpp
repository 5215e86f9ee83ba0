#include <shared/common/HeldKeys.h>

#include <DialogAnswerer.h>
#include <PlatformKeys.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringListModel>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

using PlatformKeys::Repeats;

Q_DECLARE_METATYPE(PlatformKeys::Repeats)

namespace {

// Counts the presses of Space that the windows take, after the filter judged them.
class PassedSpaces : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWindowType()
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space)
            ++count;
        return false;
    }
};

// Types text (small letters and blanks) as a fast typist or an input tool does: each key held
// 3 ms, the next pressed 5 ms after the release, each into the window that has the keyboard:
// the list of a completer once it has opened, else the window of widget.
void typeFast(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        QWidget *window = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : widget;
        const int key = c == QLatin1Char(' ') ? int(Qt::Key_Space) : Qt::Key_A + (c.unicode() - u'a');
        PlatformKeys::clock() += 5;
        PlatformKeys::send(window, QEvent::KeyPress, key, false);
        PlatformKeys::clock() += 3;
        PlatformKeys::send(window, QEvent::KeyRelease, key, false);
    }
}

} // namespace

// A dialog whose button "对比" runs a task that ends in its box "结果" (Qt's own button, which
// Enter presses on its press and Space on its release), and widgets that take keys as typing:
// a field, a text box of several lines, and for fast typing also a field with a completer, a
// rich text box, an editable combo box and a spin box.
class tst_HeldKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void heldKeyRunsOneTaskAndItsBoxWaitsForTheNextPress_data();
    void heldKeyRunsOneTaskAndItsBoxWaitsForTheNextPress();
    void heldKeyRepeatsAsTyping_data();
    void heldKeyRepeatsAsTyping();
    void pressActsUnlessItComesWithARelease_data();
    void pressActsUnlessItComesWithARelease();
    void fastTypingKeepsEverySpace_data();
    void fastTypingKeepsEverySpace();

private:
    QDialog m_dialog;
    QPushButton *m_run = nullptr;
    QLineEdit *m_field = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QLineEdit *m_completed = nullptr;
    QTextEdit *m_rich = nullptr;
    QComboBox *m_combo = nullptr;
    QSpinBox *m_spin = nullptr;
    PassedSpaces m_passed;
    int m_runs = 0;
};

void tst_HeldKeys::initTestCase()
{
    auto *layout = new QVBoxLayout(&m_dialog);
    m_run = new QPushButton(QStringLiteral("对比"));
    m_field = new QLineEdit;
    m_text = new QPlainTextEdit;
    m_completed = new QLineEdit;
    m_completed->setCompleter(new QCompleter(QStringList{QStringLiteral("a  b  c"), QStringLiteral("a  b  c d")}, m_completed));
    m_rich = new QTextEdit;
    m_combo = new QComboBox;
    m_combo->setEditable(true);
    m_spin = new QSpinBox;
    layout->addWidget(m_run);
    layout->addWidget(m_field);
    layout->addWidget(m_text);
    for (QWidget *widget : std::initializer_list<QWidget *>{m_completed, m_rich, m_combo, m_spin})
        layout->addWidget(widget);
    connect(m_run, &QPushButton::clicked, this, [this] {
        ++m_runs;
        QMessageBox::information(&m_dialog, QStringLiteral("结果"), QStringLiteral("文件比对完成。"));
    });
    // Installed first, it judges after the filter.
    qApp->installEventFilter(&m_passed);
    HeldKeys::watch();
    HeldKeys::watch();
    m_dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&m_dialog, TestBound::remainingMs()));
}

void tst_HeldKeys::init()
{
    m_runs = 0;
    m_field->clear();
    m_text->clear();
    m_dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&m_dialog, TestBound::remainingMs()));
}

void tst_HeldKeys::heldKeyRunsOneTaskAndItsBoxWaitsForTheNextPress_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Repeats>("repeats");

    QTest::newRow("Enter, repeats marked") << int(Qt::Key_Return) << Repeats::Marked;
    QTest::newRow("Enter, repeats the platform did not mark") << int(Qt::Key_Return) << Repeats::Unmarked;
    QTest::newRow("keypad Enter, repeats the platform did not mark") << int(Qt::Key_Enter) << Repeats::Unmarked;
    QTest::newRow("Space, repeats marked") << int(Qt::Key_Space) << Repeats::Marked;
    QTest::newRow("Space, repeats the platform did not mark") << int(Qt::Key_Space) << Repeats::Unmarked;
}

// The key is held for 20 repeats on the button and goes on being held in the box its task
// opened: the task runs once, and the box stays through the repeats until the key is released
// and pressed again.
void tst_HeldKeys::heldKeyRunsOneTaskAndItsBoxWaitsForTheNextPress()
{
    QFETCH(int, key);
    QFETCH(Repeats, repeats);

    bool stayed = false;
    bool closedByThePress = false;
    DialogAnswerer answerer;
    answerer.handle([&](QWidget *box) {
        PlatformKeys::repeat(box, key, 20, repeats);
        stayed = box->isVisible();
        PlatformKeys::release(box, key);
        PlatformKeys::click(box, key);
        closedByThePress = !box->isVisible();
        if (!closedByThePress)
            static_cast<QDialog *>(box)->reject();
    });
    m_run->setFocus(Qt::TabFocusReason);
    PlatformKeys::press(m_run, key);
    PlatformKeys::repeat(m_run, key, 20, repeats);
    PlatformKeys::release(m_run, key);
    QCOMPARE(m_runs, 1);
    QCOMPARE(answerer.seenTitles(), QStringList{QStringLiteral("结果")});
    QVERIFY(stayed);
    QVERIFY(closedByThePress);

    // The next press runs the task again.
    m_dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&m_dialog, TestBound::remainingMs()));
    answerer.pressButton(QDialogButtonBox::Ok);
    PlatformKeys::click(m_run, key);
    QCOMPARE(m_runs, 2);
}

void tst_HeldKeys::heldKeyRepeatsAsTyping_data()
{
    QTest::addColumn<bool>("inField");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("typed");

    QTest::newRow("Space in a field") << true << int(Qt::Key_Space) << QString(6, QLatin1Char(' '));
    QTest::newRow("Enter in a text box") << false << int(Qt::Key_Return) << QString(6, QLatin1Char('\n'));
}

// Five repeats, the platform's marks on some pairs and not on others: each repeat types.
void tst_HeldKeys::heldKeyRepeatsAsTyping()
{
    QFETCH(bool, inField);
    QFETCH(int, key);
    QFETCH(QString, typed);

    QWidget *target = inField ? static_cast<QWidget *>(m_field) : m_text;
    target->setFocus(Qt::TabFocusReason);
    PlatformKeys::press(target, key);
    PlatformKeys::repeat(target, key, 2, Repeats::Marked);
    PlatformKeys::repeat(target, key, 3, Repeats::Unmarked);
    PlatformKeys::release(target, key);
    QCOMPARE(inField ? m_field->text() : m_text->toPlainText(), typed);
    QCOMPARE(m_runs, 0);
}

void tst_HeldKeys::pressActsUnlessItComesWithARelease_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("releaseSeen");
    QTest::addColumn<int>("afterMs");
    QTest::addColumn<int>("runs");

    QTest::newRow("Enter at the time of its release") << int(Qt::Key_Return) << true << 0 << 1;
    QTest::newRow("Enter 5 ms after its release") << int(Qt::Key_Return) << true << 5 << 1;
    QTest::newRow("Enter 30 ms after its release") << int(Qt::Key_Return) << true << 30 << 2;
    QTest::newRow("Space 5 ms after its release") << int(Qt::Key_Space) << true << 5 << 1;
    QTest::newRow("Space 30 ms after its release") << int(Qt::Key_Space) << true << 30 << 2;
    // The release went to the window that the box of the first press blocked.
    QTest::newRow("Enter again, its release never seen") << int(Qt::Key_Return) << false << 100 << 2;
}

// A press on the button runs the task (its box answered), its release comes or is lost, and
// the key is pressed again afterMs after the release (after the press when it was lost): a
// press that comes with a release is a repeat.
void tst_HeldKeys::pressActsUnlessItComesWithARelease()
{
    QFETCH(int, key);
    QFETCH(bool, releaseSeen);
    QFETCH(int, afterMs);
    QFETCH(int, runs);

    DialogAnswerer answerer;
    answerer.pressButton(QDialogButtonBox::Ok);
    answerer.pressButton(QDialogButtonBox::Ok);
    m_run->setFocus(Qt::TabFocusReason);
    PlatformKeys::press(m_run, key);
    if (releaseSeen)
        PlatformKeys::release(m_run, key);
    PlatformKeys::clock() += afterMs;
    PlatformKeys::send(m_run, QEvent::KeyPress, key, false);
    PlatformKeys::release(m_run, key);
    QCOMPARE(m_runs, runs);
}

void tst_HeldKeys::fastTypingKeepsEverySpace_data()
{
    QTest::addColumn<QString>("widget");
    QTest::newRow("a field") << "field";
    QTest::newRow("a field, through its completer's list") << "completed";
    QTest::newRow("a text box of several lines") << "text";
    QTest::newRow("a rich text box") << "rich";
    QTest::newRow("an editable combo box") << "combo";
    QTest::newRow("a spin box") << "spin";
}

// "a  b  c" typed with 5 ms between a release and the next press, as an input tool or a
// scanner types: every Space types, though it comes within 10 ms of the release of the one
// before.
void tst_HeldKeys::fastTypingKeepsEverySpace()
{
    QFETCH(QString, widget);

    const QMap<QString, QWidget *> widgets{{QStringLiteral("field"), m_field},   {QStringLiteral("completed"), m_completed},
                                           {QStringLiteral("text"), m_text},     {QStringLiteral("rich"), m_rich},
                                           {QStringLiteral("combo"), m_combo},   {QStringLiteral("spin"), m_spin}};
    QWidget *target = widgets.value(widget);
    m_completed->clear();
    m_rich->clear();
    m_combo->clearEditText();
    target->setFocus(Qt::TabFocusReason);
    QVERIFY(target->hasFocus());
    m_passed.count = 0;

    typeFast(target, QStringLiteral("a  b  c"));

    QCOMPARE(m_passed.count, 4);
    const QString typed = widget == QLatin1String("field") ? m_field->text()
                          : widget == QLatin1String("completed") ? m_completed->text()
                          : widget == QLatin1String("text") ? m_text->toPlainText()
                          : widget == QLatin1String("rich") ? m_rich->toPlainText()
                          : widget == QLatin1String("combo") ? m_combo->currentText()
                                                             : QStringLiteral("a  b  c");
    QCOMPARE(typed, QStringLiteral("a  b  c"));
    if (widget == QLatin1String("completed")) {
        // The keys went through the completer's list, open to the end.
        QVERIFY(m_completed->completer()->popup()->isVisible());
        m_completed->completer()->popup()->hide();
    }
    QCOMPARE(m_runs, 0);
}

KOV_WIDGET_TEST_MAIN(tst_HeldKeys)
#include "tst_HeldKeys.moc"
