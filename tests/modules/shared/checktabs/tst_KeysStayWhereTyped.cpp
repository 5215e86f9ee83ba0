// Keys as a keyboard user types them while a number check and an anti-abuse check run: through
// an X server (the X test extension, from a thread of its own, one key every 100 ms), while
// passes like the modules' syncs bring changed tasks every second and redraw every task table
// of both pages, shown or not. Each key must arrive at the widget it was typed into: a field of
// another page, 费用查询's date field, each finished table.

#include <abuse/FormWool.h>
#include <numcheck/FormNumCheck.h>

#include <DbTestFixture.h>
#include <SqlTestHelpers.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QAbstractItemView>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// Xlib's names that are Qt's too.
#undef KeyPress
#undef KeyRelease

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using Row = QMap<QString, QString>;

const QString ClientId = QStringLiteral("tekh");
const QString UserCode = QStringLiteral("u105");
const Row SignedOn{{"usercode", UserCode}, {"ssohash", "sso-1"}, {"userhash", "hash-1"}};
// The tabs each page's sync redraws.
const char *const NumCheckTabs[] = {"FormBzjcUpload", "FormBzjcDealing", "FormBzjcFinished"};
const char *const WoolTabs[] = {"FormWoolUpload", "FormWoolDealing", "FormWoolFinished"};
constexpr int PassMs = 1000;
constexpr int Passes = 3;

// The widget each key press reached first, as the application delivers it.
class KeyLog : public QObject
{
public:
    KeyLog() { qApp->installEventFilter(this); }

    // Presses that reached a widget other than target (or one inside it), since the last clear.
    int strays = 0;
    std::atomic<int> presses{0};
    QPointer<QWidget> target;
    QString lastStray;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // A press the receiver ignores goes on to its parents: only its first receiver counts.
        if (key->isAutoRepeat() || key->timestamp() == m_lastStamp)
            return false;
        m_lastStamp = key->timestamp();
        auto *widget = static_cast<QWidget *>(watched);
        if (!target || (widget != target && !target->isAncestorOf(widget))) {
            ++strays;
            lastStray = QStringLiteral("%1 \"%2\"").arg(QLatin1String(widget->metaObject()->className()),
                                                        widget->objectName());
        }
        ++presses;
        return false;
    }

private:
    ulong m_lastStamp = 0;
};

// Keys pressed and released through the X server, from a thread of its own.
class Keyboard
{
public:
    Keyboard()
        : m_display(XOpenDisplay(nullptr))
    {
    }
    ~Keyboard()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool usable() const
    {
        int event = 0, error = 0, major = 0, minor = 0;
        return m_display && XTestQueryExtension(m_display, &event, &error, &major, &minor);
    }

    void press(KeySym key)
    {
        const KeyCode code = XKeysymToKeycode(m_display, key);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XSync(m_display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        XSync(m_display, False);
    }

private:
    Display *m_display;
};

} // namespace

class tst_KeysStayWhereTyped : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void keysArriveWhereTyped_data();
    void keysArriveWhereTyped();
    void cleanupTestCase();

private:
    // A pass as a sync brings it: a running task of each check progressed, a finished one
    // more, and every task table of both pages redrawn through the slots the syncs reach.
    void pass();
    static QWidget *tab(QWidget *page, const char *className);
    static void redraw(QWidget *page, const char *className);
    // Shows the page and its tab of className, and the keyboard's focus on target.
    bool focusOn(QWidget *page, const char *tabClass, QWidget *target);

    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<QWidget> m_window;
    QTabWidget *m_pages = nullptr;
    QLineEdit *m_workbench = nullptr;
    FormNumCheck *m_numCheck = nullptr;
    FormWool *m_wool = nullptr;
    QTimer m_passes;
    int m_passCount = 0;
};

void tst_KeysStayWhereTyped::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    m_window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(m_window.get());
    m_pages = new QTabWidget;
    layout->addWidget(m_pages);
    // The workbench's upper panel stands for a page of another module.
    auto *workbench = new QWidget;
    m_workbench = new QLineEdit(workbench);
    m_workbench->setObjectName(QStringLiteral("workbenchField"));
    m_pages->addTab(workbench, QStringLiteral("工作台"));
    m_numCheck = new FormNumCheck;
    m_numCheck->setClientID(ClientId);
    m_pages->addTab(m_numCheck, QStringLiteral("空号检测"));
    m_wool = new FormWool;
    m_pages->addTab(m_wool, QStringLiteral("防薅羊毛"));
    m_window->resize(1024, 720);
    // The task tabs signed on, as the pages hand them the account once a login succeeds.
    for (const char *className : NumCheckTabs)
        QMetaObject::invokeMethod(tab(m_numCheck, className), "setAccountInfo", Q_ARG(Row, SignedOn));
    for (const char *className : WoolTabs)
        QMetaObject::invokeMethod(tab(m_wool, className), "setAccountInfo", Q_ARG(Row, SignedOn));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get(), TestBound::remainingMs()));
    pass();
    connect(&m_passes, &QTimer::timeout, this, &tst_KeysStayWhereTyped::pass);
    m_passes.start(PassMs);
}

void tst_KeysStayWhereTyped::cleanupTestCase()
{
    m_passes.stop();
    m_window.reset();
}

QWidget *tst_KeysStayWhereTyped::tab(QWidget *page, const char *className)
{
    for (QWidget *child : page->findChildren<QWidget *>()) {
        if (child->inherits(className))
            return child;
    }
    return nullptr;
}

void tst_KeysStayWhereTyped::redraw(QWidget *page, const char *className)
{
    QMetaObject::invokeMethod(tab(page, className), "onDataUpdated");
}

void tst_KeysStayWhereTyped::pass()
{
    ++m_passCount;
    const QString count = QString::number(m_passCount);
    KOVDataBase::updateBzjcCheckDealInfos(
        SqlTest::rowMap({{{"batchid", "B-1"}, {"batchtype", "1"}, {"detail", "d"}, {"submittime", "2024-03-01 09:00:00"},
                          {"tftime", "2024-03-01 09:10:00"}, {"isverify", "1"}, {"numcount", "1000"},
                          {"finishcount", count}, {"optstatus", "2"}}}),
        UserCode, ClientId);
    KOVDataBase::updateBzjcCheckFinishInfos(
        SqlTest::rowMap({{{"batchid", "F" + count}, {"batchtype", "1"}, {"detail", "d"}, {"resulttj", ""},
                          {"submittime", "2024-01-01 10:00:00"}, {"finishtime", "2024-01-01 10:30:00"},
                          {"isdeliver", "0"}, {"ispass", "1"}}}),
        UserCode, ClientId);
    KOVDataBase::updateWoolCheckDealInfos(
        SqlTest::rowMap({{{"taskid", "1"}, {"pnumfiletype", "1"}, {"origfilename", "f"}, {"hmzs", "100"},
                          {"feecount", count}, {"createtime", "c"}, {"state", "4"}, {"statestr", "s"}}}),
        UserCode);
    KOVDataBase::updateWoolCheckFinishInfos(
        SqlTest::rowMap({{{"taskid", "10" + count}, {"isdeliver", "0"}, {"hmzs", "3"}, {"feecount", "3"},
                          {"origfilename", "f"}, {"finishtime", "2026-12-01"}, {"settlefee", "1.5"}}}),
        UserCode);
    for (const char *className : NumCheckTabs)
        redraw(m_numCheck, className);
    for (const char *className : WoolTabs)
        redraw(m_wool, className);
}

bool tst_KeysStayWhereTyped::focusOn(QWidget *page, const char *tabClass, QWidget *target)
{
    m_pages->setCurrentWidget(page);
    if (tabClass) {
        auto *tabs = page->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        for (int i = 0; i < tabs->count(); ++i) {
            if (tab(tabs->widget(i), tabClass))
                tabs->setCurrentIndex(i);
        }
    }
    return TestBound::waitUntil([target] {
        target->setFocus(Qt::TabFocusReason);
        return target->isVisible() && QApplication::focusWidget() == target;
    });
}

void tst_KeysStayWhereTyped::keysArriveWhereTyped_data()
{
    QTest::addColumn<QString>("place");
    QTest::newRow("a field of another page") << QStringLiteral("workbench");
    QTest::newRow("费用查询's date field") << QStringLiteral("fee");
    QTest::newRow("the number check's finished table") << QStringLiteral("numcheck");
    QTest::newRow("the anti-abuse check's finished table") << QStringLiteral("wool");
}

void tst_KeysStayWhereTyped::keysArriveWhereTyped()
{
    QFETCH(QString, place);
    QWidget *target = nullptr;
    bool focused = false;
    KeySym first = XK_Down, second = XK_Up;
    if (place == QLatin1String("workbench")) {
        target = m_workbench;
        focused = focusOn(m_pages->widget(0), nullptr, target);
        first = XK_a;
        second = XK_b;
    } else if (place == QLatin1String("fee")) {
        target = tab(m_numCheck, "FormBzjcFee")->findChild<QDateEdit *>(QStringLiteral("dateEditStart"));
        focused = focusOn(m_numCheck, "FormBzjcFee", target);
    } else {
        QWidget *page = place == QLatin1String("numcheck") ? static_cast<QWidget *>(m_numCheck) : m_wool;
        const char *tabClass = place == QLatin1String("numcheck") ? "FormBzjcFinished" : "FormWoolFinished";
        target = tab(page, tabClass)->findChild<QTableView *>(QStringLiteral("tableWidget"));
        focused = focusOn(page, tabClass, target);
    }
    QVERIFY(target);
    QVERIFY2(focused, qPrintable(QStringLiteral("no focus on %1").arg(place)));

    KeyLog log;
    log.target = target;
    const int passesBefore = m_passCount;
    std::atomic<bool> stop{false};
    std::atomic<bool> usable{true};
    std::atomic<int> typed{0};
    // One key every 100 ms, each once the one before has arrived somewhere.
    std::thread keys([&] {
        Keyboard keyboard;
        if (!keyboard.usable()) {
            usable = false;
            return;
        }
        while (!stop) {
            keyboard.press(typed % 2 ? second : first);
            ++typed;
            const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
            while (log.presses < typed && !stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::this_thread::sleep_until(due);
        }
    });
    const bool passed = TestBound::waitUntil([&] { return !usable || m_passCount >= passesBefore + Passes + 1; });
    stop = true;
    keys.join();
    QVERIFY2(usable, "no X display with the X test extension");
    QVERIFY(passed);
    QVERIFY(TestBound::waitUntil([&] { return log.presses >= typed; }));
    QVERIFY2(log.strays == 0, qPrintable(QStringLiteral("%1 of %2 keys went elsewhere, the last to %3")
                                             .arg(log.strays)
                                             .arg(int(typed))
                                             .arg(log.lastStray)));
    QVERIFY(typed >= Passes * PassMs / 150);
    if (place == QLatin1String("workbench"))
        QCOMPARE(m_workbench->text().size(), int(typed));
    m_workbench->clear();
}

KOV_WIDGET_TEST_MAIN(tst_KeysStayWhereTyped)
#include "tst_KeysStayWhereTyped.moc"
