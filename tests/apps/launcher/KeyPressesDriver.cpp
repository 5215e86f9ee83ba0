// Loaded into the built client (LD_PRELOAD) on an X server with a window manager and the
// server's own auto-repeat, plays a keyboard user: its keys go through the X server by the X
// test extension (key down, a real hold, key up), from a thread of its own, so that the
// client takes them as it takes a keyboard's while its windows open and close. The
// client's state (windows, focus, counts, scroll values) is read on its graphical thread.
// The rows, in order (KOV_DRIVER_ROWS picks some, by letter):
//   f  Space held 1.5 s on the workbench's lower web panel (a page taller than the panel)
//      scrolls it further than one page.
//   c  In 文件处理, Enter pressed 40 ms on 对比后导出为两个文件 opens its box "提示", and the
//      next Enter closes the box.
//   d  In 文件处理, two presses of Enter 100 ms apart on 删除文件 press it twice.
//   e  In 文件处理, Enter held 2 s on 对比后导出为两个文件 presses it once: its box stays
//      through the repeats, and the next Enter closes it.
//   b  In 关于 ▸ 数据备份, Enter on 备份... opens the save dialog, KOV_DRIVER_BACKUP_FILE is
//      typed, Enter saves the backup there, and the next Enter closes the box "提示" that
//      follows.
//   g  The same over KOV_DRIVER_EXISTING_FILE: Enter in the save dialog asks before replacing
//      the file, Tab and Enter answer yes, and the file is the backup afterwards.
//   a  导入文件 opened by Space, 导入号码文件... chosen by Down and Enter, the path of
//      KOV_DRIVER_NUMBERS_FILE typed into the file dialog and Enter: the list holds
//      KOV_DRIVER_NUMBERS_COUNT numbers.
//   h  The same file dialog in KOV_DRIVER_COMPLETION_FOLDER, whose files begin with "a  b  c":
//      "a" typed opens the name field's completer list, and "  b  c" typed on through it with
//      3-8 ms between a key's release and the next press, as input tools and scanners type:
//      the field holds "a  b  c".
//   o  In KOV_DRIVER_SAVE_FOLDER, which holds the folder "existdir" (the client runs in
//      another), "existdir" typed into a save dialog and Enter opens that folder: in the save
//      dialogs of 关于 ▸ 数据备份 ▸ 备份..., of the workbench's 导出全部 (the list of row a) and
//      of the scheme page's 导出号码 (a page of its own, ten numbers built). Then "bk", "名单.v2"
//      and "backup2026.12.16" typed and Enter write "bk.bak", "名单.v2_<count>.txt" and
//      "backup2026.12.16_10.txt" there.
//   r  Signed in against a service whose number-check and anti-abuse tasks keep running (so
//      that their syncs redraw the monitors and finished lists at every 5 s pass): keys typed
//      one every 100 ms for three passes into a button of the workbench (Shift and Control,
//      which press nothing), into 费用查询's start date and, as arrows, into the number
//      check's finished table all arrive where they were typed.
//   q  Signed in against the same service, whose quick check changes the record f2 at every
//      pass: f2 chosen in the quick check's table and the focus on 下载实号快检结果, five passes
//      leave the focus on the button, enabled.
//   l  The same, a batch current in the number check's finished table (the lowest but B-1), the
//      table focused: the batch leaves the service's list (the file KOV_DRIVER_DROP_FILE names
//      it) and a pass after that brings the same list again; the row highlighted is the current
//      one, and Enter opens the save dialog of that row's batch, where "existdir" typed opens
//      that folder of KOV_DRIVER_SAVE_FOLDER, as in row o.
//   p  The same, 查询 of 费用查询 pressed by Space while the service holds its reply until the
//      file KOV_DRIVER_REPLY_GATE is made: the user goes on to 结束日期 and types 6 arrows, the
//      reply is let go and shows, 6 arrows more: all 12 reach 结束日期.
//   m  With the kept files of a working folder told at start (a folder that waits), the telling
//      held at its first kept folder: 40 keys typed into a button of the workbench (Shift and
//      Control), the telling let go after the 5th and the next typed once its message shows,
//      all reach the button, none the message, which stays over the window, not active. Then
//      F6 gives the message the focus, on 确定 (also after a click on the message's text, where
//      KOV_DRIVER_MESSAGE_CLICK is not empty), Escape (Return where KOV_DRIVER_MESSAGE_KEY says
//      "Return") closes it, and the next key reaches the button again.
//   x  With the same kept files: the window closed as a window manager closes it
//      KOV_DRIVER_CLOSE_MS after the telling began (the telling held at its first kept folder
//      until it is asked to stop, which must come before the window goes); from then on no
//      window of the client may show. The client ends by itself (its script checks how); this
//      row is the last.
// With KOV_DRIVER_CLICK_WINDOW set (a desktop without a window manager), the main window is
// clicked before the first row, as nothing else makes it active there.
// Every wait waits for the client's state and ends KOV_DRIVER_SECONDS after the start; the
// client then ends with status 3, naming what did not come. After the last row it ends
// with status 0. A box the start shows (a service out of reach) is closed first.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QWebFrame>
#include <QWebView>
#include <QWindow>

#include <scheme/FormHelpme.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// Xlib names an event type KeyPress; the key counter means Qt's.
#undef KeyPress

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include <dlfcn.h>
#include <sys/stat.h>

namespace {

using Clock = std::chrono::steady_clock;

void log(const QString &line)
{
    std::fprintf(stderr, "driver: %s\n", qPrintable(line));
    std::fflush(stderr);
}

[[noreturn]] void fail(const QString &why)
{
    log(QStringLiteral("FAILED: ") + why);
    std::_Exit(3);
}

void pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Row x: the telling of the kept files, held at its first kept folder until the thread is asked
// to stop (the client closes), so that the close comes while the telling runs.
namespace Telling {

std::atomic_bool held{false};
std::atomic_bool began{false};
std::atomic_bool windowGone{false};
std::atomic_bool stopAsked{false};
// Row m: the telling goes on.
std::atomic_bool released{false};

// A path of a kept folder of a working folder: ".../.kovwork-<8 hex>/<n>.kept".
bool isKeptFolder(const char *path)
{
    const char *working = std::strstr(path, "/.kovwork-");
    const char *name = std::strrchr(path, '/');
    if (!working || name != working + 18 || std::strcmp(name + std::strspn(name + 1, "0123456789") + 1, ".kept") != 0)
        return false;
    return std::strspn(name + 1, "0123456789") > 0;
}

void holdAt(const char *path)
{
    if (!held || !isKeptFolder(path) || began.exchange(true))
        return;
    log(QStringLiteral("the telling began at %1").arg(QString::fromLocal8Bit(path)));
    while (!windowGone && !released) {
        if (QThread::currentThread()->isInterruptionRequested()) {
            stopAsked = true;
            break;
        }
        pause(5);
    }
    log(stopAsked ? QStringLiteral("the telling was asked to stop") : QStringLiteral("the telling went on"));
}

} // namespace Telling

// The keyboard: keys pressed and released through the X server, each event processed by the
// server before the next is timed.
class Keyboard
{
public:
    Keyboard()
        : m_display(XOpenDisplay(nullptr))
    {
        int event = 0, error = 0, major = 0, minor = 0;
        if (!m_display || !XTestQueryExtension(m_display, &event, &error, &major, &minor))
            fail(QStringLiteral("no X display with the X test extension"));
    }
    ~Keyboard() { XCloseDisplay(m_display); }

    // Down, held holdMs, up; at least 100 ms after the last press ended, as a hand presses
    // keys one after another.
    void press(KeySym key, int holdMs)
    {
        std::this_thread::sleep_until(m_lastUp + std::chrono::milliseconds(100));
        hold(key, holdMs);
    }

    // Each character a press of 20 ms, 20 ms apart; Shift for those on a key's second level. A
    // character no key types (a Chinese one) is given a key without symbols first, as tools
    // that type text do: all of them before the first press, so that the client, which reads
    // the keyboard's map anew at each change, never reads one without the key pressed.
    void type(const QString &text)
    {
        const KeyCode shift = XKeysymToKeycode(m_display, XK_Shift_L);
        for (const QChar c : text)
            mapToSpareKey(keySymOf(c));
        XSync(m_display, False);
        for (const QChar c : text) {
            const KeySym key = keySymOf(c);
            const auto spare = m_spareKeys.find(key);
            const KeyCode code = spare != m_spareKeys.end() ? spare->second : XKeysymToKeycode(m_display, key);
            if (!code)
                fail(QStringLiteral("no key types \"%1\"").arg(c));
            const bool shifted = spare == m_spareKeys.end() && XkbKeycodeToKeysym(m_display, code, 0, 0) != key;
            if (shifted)
                event(shift, True);
            holdCode(code, 20);
            if (shifted)
                event(shift, False);
            pause(20);
        }
    }

    // Whether window asks a window manager for the keyboard (ICCCM: WM_HINTS' input; Qt also
    // declines a WM_TAKE_FOCUS for a window that asks for none).
    bool takesFocus(Window window)
    {
        bool input = true;
        if (XWMHints *hints = XGetWMHints(m_display, window)) {
            if (hints->flags & InputHint)
                input = hints->input;
            XFree(hints);
        }
        return input;
    }

    // A click of the left button at a point of the screen.
    void click(const QPoint &at)
    {
        XTestFakeMotionEvent(m_display, -1, at.x(), at.y(), CurrentTime);
        XSync(m_display, False);
        for (const Bool down : {True, False}) {
            pause(40);
            XTestFakeButtonEvent(m_display, Button1, down, CurrentTime);
            XSync(m_display, False);
        }
    }

    // Asks window to close, as a window manager's close button does (WM_DELETE_WINDOW).
    void close(Window window)
    {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, window, False, NoEventMask, &event);
        XSync(m_display, False);
    }

    // Each character a press of 3 ms, the next 3-8 ms after its release, as input tools and
    // scanners type: small letters and blanks only.
    void typeFast(const QString &text)
    {
        for (const QChar c : text) {
            hold(c.unicode(), 3);
            pause(QRandomGenerator::global()->bounded(3, 9));
        }
    }

private:
    // Latin-1 characters are their own key symbols, the others Unicode's (0x1000000 + code).
    static KeySym keySymOf(QChar c) { return c.unicode() < 0x100 ? c.unicode() : 0x1000000 + c.unicode(); }

    // Xlib's own copy of the map is not read anew here: the keys given are remembered.
    void mapToSpareKey(KeySym key)
    {
        if (m_spareKeys.count(key) || XKeysymToKeycode(m_display, key))
            return;
        int first = 0, last = 0, perKey = 0;
        XDisplayKeycodes(m_display, &first, &last);
        KeySym *map = XGetKeyboardMapping(m_display, KeyCode(first), last - first + 1, &perKey);
        for (int code = last; code >= first; --code) {
            const KeySym *symbols = map + (code - first) * perKey;
            if (std::all_of(symbols, symbols + perKey, [](KeySym symbol) { return symbol == NoSymbol; })) {
                KeySym both[2] = {key, key};
                XChangeKeyboardMapping(m_display, code, 2, both, 1);
                m_spareKeys[key] = KeyCode(code);
                XFree(map);
                return;
            }
        }
        XFree(map);
        fail(QStringLiteral("no key left for the key symbol %1").arg(key, 0, 16));
    }

    void hold(KeySym key, int holdMs) { holdCode(XKeysymToKeycode(m_display, key), holdMs); }
    void holdCode(KeyCode code, int holdMs)
    {
        event(code, True);
        pause(holdMs);
        event(code, False);
        m_lastUp = Clock::now();
    }
    void event(KeyCode code, Bool down)
    {
        XTestFakeKeyEvent(m_display, code, down, CurrentTime);
        XSync(m_display, False);
    }

    Display *m_display;
    Clock::time_point m_lastUp;
    std::map<KeySym, KeyCode> m_spareKeys;
};

class Driver
{
public:
    Driver()
        : m_end(Clock::now() + std::chrono::seconds(qEnvironmentVariableIntValue("KOV_DRIVER_SECONDS")))
    {
    }

    void play()
    {
        const QString rows = qEnvironmentVariable("KOV_DRIVER_ROWS", QStringLiteral("fcdebgaho"));
        startWindow();
        for (const QChar row : rows) {
            m_row = row;
            switch (row.toLatin1()) {
            case 'f': spaceHeldScrollsAWebPanel(); break;
            case 'c': enterOnABoxAShortPressOpened(); break;
            case 'd': twoPressesPressTwice(); break;
            case 'e': enterHeldPressesOnce(); break;
            case 'b': saveDialogAndItsBoxClosedByEnter(); break;
            case 'g': replacingAskedByEnter(); break;
            case 'a': importChosenByKeys(); break;
            case 'h': fastTypingThroughTheCompleter(); break;
            case 'o': typedFoldersOpenAndExportsKeepTheNames(); break;
            case 'r': keysBesideRefreshes(); break;
            case 'q': quickCheckPassesLeaveTheFocus(); break;
            case 'l': currentBatchLeavesTheList(); break;
            case 'p': lateReplyLeavesTheKeysWhereTheyGo(); break;
            case 'm': keysBesideTheKeptFilesMessage(); break;
            case 'x':
                closedDuringTheTelling();
                log(QStringLiteral("row x passed"));
                return;
            default: fail(QStringLiteral("no row %1").arg(row));
            }
            log(QStringLiteral("row %1 passed").arg(row));
        }
        onGui([] { QApplication::exit(0); });
    }

    // Before the first row: row x holds the telling of the kept files as it begins.
    static void prepare()
    {
        const QString rows = qEnvironmentVariable("KOV_DRIVER_ROWS");
        Telling::held = rows.contains(QLatin1Char('x')) || rows.contains(QLatin1Char('m'));
    }

private:
    // f
    void spaceHeldScrollsAWebPanel()
    {
        QWebView *panel = onGui([this] { return mainWindow()->findChild<QWebView *>(QStringLiteral("bottomWebView")); });
        // The panel's own page cannot load here: it ends on the program's empty page, which
        // takes no keys, and shows a tall page of its own in its place.
        waitFor(QStringLiteral("the lower web panel's empty page"),
                [panel] { return panel->url() == QUrl(QStringLiteral("qrc:/nopage.htm")); });
        onGui([panel] {
            QString page = QStringLiteral("<html><body>");
            for (int i = 1; i <= 300; ++i)
                page += QStringLiteral("<p>第 %1 行</p>").arg(i);
            panel->setHtml(page + QStringLiteral("</body></html>"));
        });
        waitFor(QStringLiteral("the tall page in the web panel, taking the focus"), [panel] {
            const QWebFrame *frame = panel->page()->mainFrame();
            return frame->contentsSize().height() > 4 * panel->height() && panel->focusPolicy() != Qt::NoFocus;
        });
        focus(panel);
        m_keys.press(XK_space, 1500);
        waitFor(QStringLiteral("the web panel scrolled further than one page"), [panel] {
            return panel->page()->mainFrame()->scrollPosition().y() > 2 * panel->height();
        });
    }

    // c
    void enterOnABoxAShortPressOpened()
    {
        QWidget *dialog = openFileProcessing();
        focus(child<QAbstractButton>(dialog, "export2PB"));
        m_keys.press(XK_Return, 40);
        closeBoxByEnter(QStringLiteral("要比较的文件不能为空!"));
        closeByEscape(dialog);
    }

    // d
    void twoPressesPressTwice()
    {
        QWidget *dialog = openFileProcessing();
        auto *button = child<QAbstractButton>(dialog, "delFilePB");
        std::atomic<int> presses{0};
        onGui([&] { QObject::connect(button, &QAbstractButton::clicked, button, [&] { ++presses; }); });
        focus(button);
        m_keys.press(XK_Return, 40);
        m_keys.press(XK_Return, 40);
        waitFor(QStringLiteral("删除文件 pressed twice"), [&] { return presses == 2; });
        onGui([&] { QObject::disconnect(button, &QAbstractButton::clicked, button, nullptr); });
        closeByEscape(dialog);
    }

    // e
    void enterHeldPressesOnce()
    {
        QWidget *dialog = openFileProcessing();
        auto *button = child<QAbstractButton>(dialog, "export2PB");
        std::atomic<int> presses{0};
        onGui([&] { QObject::connect(button, &QAbstractButton::clicked, button, [&] { ++presses; }); });
        focus(button);
        m_keys.press(XK_Return, 2000);
        // The box closes at the next press: every repeat of the held key came before it.
        closeBoxByEnter(QStringLiteral("要比较的文件不能为空!"));
        onGui([&] { QObject::disconnect(button, &QAbstractButton::clicked, button, nullptr); });
        if (presses != 1)
            fail(QStringLiteral("对比后导出为两个文件 pressed %1 times by one held Enter").arg(int(presses)));
        closeByEscape(dialog);
    }

    // b
    void saveDialogAndItsBoxClosedByEnter()
    {
        const QString path = qEnvironmentVariable("KOV_DRIVER_BACKUP_FILE");
        backUp(path, false);
        if (!QFileInfo(path).isFile())
            fail(QStringLiteral("no backup at ") + path);
    }

    // g
    void replacingAskedByEnter()
    {
        const QString path = qEnvironmentVariable("KOV_DRIVER_EXISTING_FILE");
        const qint64 before = QFileInfo(path).size();
        backUp(path, true);
        if (QFileInfo(path).size() == before)
            fail(QStringLiteral("%1 was not replaced").arg(path));
    }

    // 关于 ▸ 数据备份 ▸ 备份... by keys, into path; replacing answers the question before a
    // file is replaced; throughFolder opens existdir by its name first (path then a name in it).
    void backUp(const QString &path, bool replacing, bool throughFolder = false)
    {
        QWidget *about = openByButton(onGui([this] {
            for (auto *button : mainWindow()->findChildren<QToolButton *>()) {
                if (button->text() == QStringLiteral("关于"))
                    return static_cast<QAbstractButton *>(button);
            }
            return static_cast<QAbstractButton *>(nullptr);
        }), "DialogAbout");
        QWidget *backups = openByButton(child<QAbstractButton>(about, "pushButtonDb"), "DialogDbBackupAndRecovery");
        focus(child<QAbstractButton>(backups, "pushButtonBackup"));
        m_keys.press(XK_Return, 40);
        if (throughFolder)
            openTypedFolder();
        typeIntoFileDialog(path, replacing);
        closeBoxByEnter(QStringLiteral("数据备份成功！"));
        closeByEscape(backups);
        closeByEscape(about);
    }

    // a
    void importChosenByKeys()
    {
        const QString count = qEnvironmentVariable("KOV_DRIVER_NUMBERS_COUNT");
        auto *label = onGui([this] { return mainWindow()->findChild<QLabel *>(QStringLiteral("sourcecounterLabel")); });
        openImportDialog();
        typeIntoFileDialog(qEnvironmentVariable("KOV_DRIVER_NUMBERS_FILE"));
        waitFor(QStringLiteral("the list holding %1 numbers").arg(count), [label, count] {
            return label->text() == QStringLiteral("当前原始号码：%1个").arg(count);
        });
    }

    // h
    void fastTypingThroughTheCompleter()
    {
        const QString folder = qEnvironmentVariable("KOV_DRIVER_COMPLETION_FOLDER");
        openImportDialog();
        QFileDialog *files = nullptr;
        QLineEdit *name = nullptr;
        waitFor(QStringLiteral("the file dialog, its name field focused"), [&] {
            files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            name = files ? files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
            return name && name->hasFocus() && files->isActiveWindow();
        });
        onGui([&] { files->setDirectory(folder); });
        waitFor(QStringLiteral("the files of %1 listed").arg(folder), [&] {
            const auto *model = files->findChild<QFileSystemModel *>();
            return model && model->rowCount(model->index(folder)) >= 2;
        });
        QAbstractItemView *list = onGui([name] { return name->completer() ? name->completer()->popup() : nullptr; });
        if (!list)
            fail(QStringLiteral("the name field has no completer"));
        m_keys.type(QStringLiteral("a"));
        waitFor(QStringLiteral("the completer's list open"), [list] { return list->isVisible(); });
        m_keys.typeFast(QStringLiteral("  b  c"));
        waitFor(QStringLiteral("the last key typed"), [name] { return name->text().endsWith(QLatin1Char('c')); });
        const QString typed = onGui([name] { return name->text(); });
        if (typed != QStringLiteral("a  b  c"))
            fail(QStringLiteral("the name field holds \"%1\"").arg(typed));
        if (!onGui([list] { return list->isVisible(); }))
            fail(QStringLiteral("the completer's list closed while the keys were typed"));
        // Escape closes the list, then the dialog.
        m_keys.press(XK_Escape, 40);
        waitFor(QStringLiteral("the completer's list closed by Escape"), [list] { return !list->isVisible(); });
        closeByEscape(files);
    }

    // o
    void typedFoldersOpenAndExportsKeepTheNames()
    {
        const QString inside = savedFolder() + QStringLiteral("/existdir/");
        backUp(QStringLiteral("bk"), false, true);
        expectFile(inside + QStringLiteral("bk.bak"));

        // The workbench's list of row a, all of it.
        QWidget *bench = page("FormVorn");
        onGui([bench] { bench->findChild<QAbstractButton *>(QStringLiteral("sourceRb"))->click(); });
        focus(child<QAbstractButton>(bench, "exportByALLPB"));
        m_keys.press(XK_space, 40);
        openTypedFolder();
        typeIntoFileDialog(QStringLiteral("名单.v2"));
        closeBoxByEnter(QStringLiteral("号码导出完成！"));
        expectFile(inside + QStringLiteral("名单.v2_%1.txt").arg(qEnvironmentVariable("KOV_DRIVER_NUMBERS_COUNT")));

        // The scheme page, ten numbers built (1300000 and a rule of four same digits).
        QPointer<FormHelpme> scheme = onGui([] {
            auto *page = new FormHelpme;
            page->setAttribute(Qt::WA_DeleteOnClose);
            page->resize(1000, 700);
            page->show();
            page->fetchSegments(QList<QStringList>{QStringList{"测试城市", "1300000", "50", "20", "10", "20", "100", "60", "3"}});
            auto *rules = page->findChild<QListWidget *>(QStringLiteral("ruleListWidget"));
            for (int i = 0; i < rules->count(); ++i) {
                if (rules->item(i)->data(Qt::UserRole).toInt() == 1)
                    rules->item(i)->setCheckState(Qt::Checked);
            }
            page->findChild<QAbstractButton *>(QStringLiteral("commandLinkButtonBuildNumber"))->click();
            return page;
        });
        auto *exportNumbers = child<QAbstractButton>(scheme, "commandLinkButtonExport");
        waitFor(QStringLiteral("ten numbers built"), [&] { return scheme && exportNumbers->isEnabled(); });
        focus(exportNumbers);
        m_keys.press(XK_space, 40);
        QWidget *grouping = nullptr;
        waitFor(QStringLiteral("the export's grouping, active"), [&] {
            QWidget *modal = QApplication::activeModalWidget();
            grouping = modal && modal->inherits("DialogSaveOutput") && modal->isActiveWindow() ? modal : nullptr;
            return grouping != nullptr;
        });
        onGui([grouping] { grouping->findChild<QAbstractButton *>(QStringLiteral("radioButtonAll"))->click(); });
        focus(onGui([grouping] {
            return static_cast<QWidget *>(
                grouping->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok));
        }));
        m_keys.press(XK_Return, 40);
        openTypedFolder();
        typeIntoFileDialog(QStringLiteral("backup2026.12.16"));
        closeBoxByEnter(QStringLiteral("导出完成!"));
        expectFile(inside + QStringLiteral("backup2026.12.16_10.txt"));
        onGui([scheme] { delete scheme.data(); });
    }

    static QString savedFolder() { return qEnvironmentVariable("KOV_DRIVER_SAVE_FOLDER"); }

    void expectFile(const QString &path)
    {
        if (!QFileInfo(path).isFile())
            fail(QStringLiteral("row %1: no file %2 (%3 holds %4)")
                     .arg(m_row, path, QFileInfo(path).path(),
                          QDir(QFileInfo(path).path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).join(", ")));
        log(QStringLiteral("row %1: %2 written").arg(m_row, path));
    }

    // r
    void keysBesideRefreshes()
    {
        signIn();
        QWidget *check = page("FormNumCheck");
        QWidget *wool = page("FormWool");
        auto *monitor = child<QAbstractItemView>(child<QWidget>(check, "FormBzjcDealing"), "tableWidget");
        auto *woolMonitor = child<QAbstractItemView>(child<QWidget>(wool, "FormWoolDealing"), "tableWidget");
        QWidget *finishedTab = child<QWidget>(check, "FormBzjcFinished");
        auto *finished = child<QAbstractItemView>(finishedTab, "tableWidget");
        waitFor(QStringLiteral("the number check's running batch"), [=] { return holds(monitor, QStringLiteral("B-run")); });
        waitFor(QStringLiteral("the anti-abuse check's running task"), [=] { return holds(woolMonitor, QStringLiteral("900")); });
        // The finished list is read once its tab has been opened; from then on every pass
        // redraws it, shown or not.
        showPageByButton(QStringLiteral("智能号码检测"));
        auto *tabs = child<QTabWidget>(check, "tabWidget");
        onGui([tabs] { tabs->setCurrentIndex(1); });
        waitFor(QStringLiteral("the finished batches"), [=] { return holds(finished, QStringLiteral("B-1")); });

        showPageByButton(QStringLiteral("Halvane"));
        QWidget *bench = page("FormVorn");
        waitFor(QStringLiteral("the workbench shown"), [bench] { return bench->isVisible(); });
        typeForThreePasses(child<QWidget>(bench, "sortPB"), {XK_Shift_L, XK_Control_L});

        showPageByButton(QStringLiteral("智能号码检测"));
        onGui([tabs] { tabs->setCurrentIndex(2); });
        typeForThreePasses(child<QWidget>(child<QWidget>(check, "FormBzjcFee"), "dateEditStart"), {XK_Up, XK_Down});
        onGui([tabs] { tabs->setCurrentIndex(1); });
        typeForThreePasses(finished, {XK_Down, XK_Up});
    }

    // q
    void quickCheckPassesLeaveTheFocus()
    {
        signIn();
        QWidget *riddle = page("FormRiddle");
        QWidget *finished = child<QWidget>(riddle, "FormShkjFinished");
        auto *table = child<QAbstractItemView>(finished, "tableWidget");
        auto *download = child<QAbstractButton>(finished, "pushButtonDownload");
        showPageByButton(QStringLiteral("实号快检"));
        waitFor(QStringLiteral("the quick check's finished records"), [=] { return cellOf(table, QStringLiteral("f2")).isValid(); });
        // f2 chosen as the arrows choose it, then the focus on the button, as by Tab.
        onGui([table] { table->setCurrentIndex(cellOf(table, QStringLiteral("f2"))); });
        focus(download);
        for (int pass = 1; pass <= 5; ++pass) {
            const QString memo = onGui([table] { return memoOf(table); });
            waitFor(QStringLiteral("quick-check pass %1").arg(pass), [&] { return memoOf(table) != memo; });
            const QString where = onGui([download] {
                return QApplication::focusWidget() == download && download->isEnabled() ? QString() : state();
            });
            if (!where.isEmpty())
                fail(QStringLiteral("row q: after pass %1 the focus left 下载实号快检结果 (%2)").arg(pass).arg(where));
            log(QStringLiteral("row q: pass %1 left the focus on 下载实号快检结果").arg(pass));
        }
    }

    // The text of the row of f2 that changes with each pass (its memo), in table.
    static QString memoOf(const QAbstractItemView *table)
    {
        const QModelIndex f2 = cellOf(table, QStringLiteral("f2"));
        const QAbstractItemModel *model = table->model();
        QString row;
        for (int column = 0; f2.isValid() && column < model->columnCount(); ++column)
            row += model->index(f2.row(), column).data().toString() + QLatin1Char('|');
        return row;
    }

    // The cell in the third column of the first row of table whose key (a column's text or user
    // data) is text.
    static QModelIndex cellOf(const QAbstractItemView *table, const QString &text)
    {
        const QAbstractItemModel *model = table->model();
        for (const int role : {int(Qt::UserRole), int(Qt::DisplayRole)}) {
            for (int column = 0; column < model->columnCount(); ++column) {
                const QModelIndexList found = model->match(model->index(0, column), role, text, 1, Qt::MatchExactly);
                if (!found.isEmpty())
                    return model->index(found.first().row(), 2);
            }
        }
        return QModelIndex();
    }

    // l
    void currentBatchLeavesTheList()
    {
        signIn();
        QWidget *check = page("FormNumCheck");
        auto *finished = child<QAbstractItemView>(child<QWidget>(check, "FormBzjcFinished"), "tableWidget");
        showPageByButton(QStringLiteral("智能号码检测"));
        auto *tabs = child<QTabWidget>(check, "tabWidget");
        onGui([tabs] { tabs->setCurrentIndex(1); });
        waitFor(QStringLiteral("the four finished batches"), [=] { return finished->model()->rowCount() == 4; });
        focus(finished);
        // The batch made current: the lowest but B-1 (which changes at every pass), so that the row
        // the view makes current in its place is not the first.
        const QString chosen = onGui([finished] {
            QAbstractItemModel *model = finished->model();
            int row = model->rowCount() - 1;
            if (model->index(row, 0).data(Qt::UserRole).toString() == QLatin1String("B-1"))
                --row;
            finished->selectionModel()->setCurrentIndex(model->index(row, 2),
                                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            return model->index(row, 0).data(Qt::UserRole).toString();
        });
        log(QStringLiteral("row l: %1 made current of %2").arg(chosen, onGui([finished] {
            QStringList keys;
            for (int row = 0; row < finished->model()->rowCount(); ++row)
                keys << finished->model()->index(row, 0).data(Qt::UserRole).toString();
            return keys.join(QLatin1Char(' '));
        })));
        QFile drop(qEnvironmentVariable("KOV_DRIVER_DROP_FILE"));
        if (!drop.open(QIODevice::WriteOnly) || drop.write(chosen.toUtf8()) != chosen.toUtf8().size())
            fail(QStringLiteral("row l: no file %1").arg(drop.fileName()));
        drop.close();
        waitFor(QStringLiteral("%1 gone from the list").arg(chosen), [=] { return !cellOf(finished, chosen).isValid(); });
        QString highlighted = highlightOf(finished, QStringLiteral("the pass %1 left").arg(chosen));
        // B-1 changes at every pass.
        const QString b1 = onGui([finished] { return rowText(finished, QStringLiteral("B-1")); });
        waitFor(QStringLiteral("the pass after"), [&] { return rowText(finished, QStringLiteral("B-1")) != b1; });
        highlighted = highlightOf(finished, QStringLiteral("the pass after"));
        m_keys.press(XK_Return, 40);
        QString proposed;
        waitFor(QStringLiteral("the save dialog of the highlighted batch"), [&] {
            auto *files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            auto *name = files ? files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
            proposed = name ? name->text() : QString();
            return name && files->isActiveWindow();
        });
        log(QStringLiteral("row l: %1 highlighted, Enter proposed \"%2\"").arg(highlighted, proposed));
        if (highlighted.isEmpty() || !proposed.endsWith(QLatin1Char('_') + highlighted))
            fail(QStringLiteral("row l: Enter acted on another batch than %1: \"%2\"").arg(highlighted, proposed));
        openTypedFolder();
        // Escape closes the name field's completer list where it shows, then the dialog.
        if (onGui([] { return QApplication::activePopupWidget() != nullptr; })) {
            m_keys.press(XK_Escape, 40);
            waitFor(QStringLiteral("the completer's list closed"), [] { return !QApplication::activePopupWidget(); });
        }
        m_keys.press(XK_Escape, 40);
        waitFor(QStringLiteral("the save dialog closed"), [] { return !QApplication::activeModalWidget(); });
    }

    // The batch of the row highlighted in table, which must be the current one, the table
    // focused; after says after what.
    QString highlightOf(QAbstractItemView *table, const QString &after)
    {
        QString highlighted;
        const QString agree = onGui([table, &highlighted] {
            const QModelIndex current = table->currentIndex();
            const QModelIndexList selected = table->selectionModel()->selectedRows();
            highlighted = current.sibling(current.row(), 0).data(Qt::UserRole).toString();
            if (!current.isValid() || selected.size() != 1 || selected.first().row() != current.row())
                return QStringLiteral("current row %1, %2 rows selected").arg(current.row()).arg(selected.size());
            return QApplication::focusWidget() == table ? QString() : state();
        });
        if (!agree.isEmpty())
            fail(QStringLiteral("row l: after %1, the highlight and the current row part: %2").arg(after, agree));
        log(QStringLiteral("row l: after %1, %2 highlighted and current").arg(after, highlighted));
        return highlighted;
    }

    // The texts of the row of table that shows text.
    static QString rowText(const QAbstractItemView *table, const QString &text)
    {
        const QModelIndex cell = cellOf(table, text);
        QString row;
        for (int column = 0; cell.isValid() && column < table->model()->columnCount(); ++column)
            row += cell.sibling(cell.row(), column).data().toString() + QLatin1Char('|');
        return row;
    }

    // p
    void lateReplyLeavesTheKeysWhereTheyGo()
    {
        signIn();
        QWidget *check = page("FormNumCheck");
        QWidget *fees = child<QWidget>(check, "FormBzjcFee");
        auto *query = child<QAbstractButton>(fees, "pushButtonQuery");
        QWidget *end = child<QWidget>(fees, "dateEditEnd");
        auto *table = child<QAbstractItemView>(fees, "tableWidget");
        showPageByButton(QStringLiteral("智能号码检测"));
        auto *tabs = child<QTabWidget>(check, "tabWidget");
        onGui([tabs] { tabs->setCurrentIndex(2); });
        focus(query);
        m_keys.press(XK_space, 40);
        waitFor(QStringLiteral("the query waiting for its reply"), [query] { return !query->isEnabled(); });
        auto *counter = onGui([end] {
            auto *filter = new KeyCounter(end);
            end->installEventFilter(filter);
            return filter;
        });
        // The user goes on to 结束日期 while the reply is late.
        focus(end);
        for (int key = 0; key < 6; ++key)
            m_keys.press(key % 2 ? XK_Down : XK_Up, 20);
        QFile gate(qEnvironmentVariable("KOV_DRIVER_REPLY_GATE"));
        if (!gate.open(QIODevice::WriteOnly))
            fail(QStringLiteral("row p: no file %1").arg(gate.fileName()));
        gate.close();
        waitFor(QStringLiteral("the reply shown"), [=] { return query->isEnabled() && holds(table, QStringLiteral("B-1")); });
        for (int key = 0; key < 6; ++key)
            m_keys.press(key % 2 ? XK_Down : XK_Up, 20);
        waitFor(QStringLiteral("12 keys at 结束日期"), [&] { return counter->presses >= 12 || QApplication::focusWidget() != end; });
        log(QStringLiteral("row p: %1 of 12 keys reached 结束日期").arg(int(counter->presses)));
        if (counter->presses != 12)
            fail(QStringLiteral("row p: %1 of 12 keys reached 结束日期 (%2)").arg(int(counter->presses)).arg(onGui(state)));
    }

    // The message of the kept files the start told, once it is on the screen; null before.
    static QMessageBox *keptFilesMessage()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (box && box->isVisible() && box->text().startsWith(QStringLiteral("上次导出或比对文件时程序中断"))
                && box->windowHandle() && box->windowHandle()->isExposed())
                return box;
        }
        return nullptr;
    }

    // m
    void keysBesideTheKeptFilesMessage()
    {
        waitFor(QStringLiteral("the telling begun"), [] { return bool(Telling::began); });
        QWidget *target = onGui([this] { return mainWindow()->findChild<QWidget *>(QStringLiteral("sortPB")); });
        auto *atTarget = onGui([target] {
            auto *counter = new KeyCounter(target);
            target->installEventFilter(counter);
            return counter;
        });
        focus(target);
        // The user types while the message comes: it shows between two keys.
        constexpr int kKeys = 40;
        constexpr int kBefore = 5;
        for (int key = 0; key < kBefore; ++key)
            m_keys.press(key % 2 ? XK_Control_L : XK_Shift_L, 20);
        Telling::released = true;
        QMessageBox *box = nullptr;
        waitFor(QStringLiteral("the message of the kept files"), [&] { return (box = keptFilesMessage()) != nullptr; });
        auto *atBox = onGui([box] {
            auto *counter = new KeyCounter(box);
            box->installEventFilter(counter);
            return counter;
        });
        for (int key = kBefore; key < kKeys; ++key)
            m_keys.press(key % 2 ? XK_Control_L : XK_Shift_L, 20);
        waitFor(QStringLiteral("40 keys at the workbench"), [&] {
            return atTarget->presses + atBox->presses >= kKeys || QApplication::activeWindow() != mainWindow();
        });
        const QString where = onGui([=] {
            return box->isVisible() && !box->isActiveWindow() && QApplication::activeWindow() == mainWindow()
                       ? QString()
                       : state();
        });
        log(QStringLiteral("row m: %1 of 40 keys reached the workbench, %2 the message")
                .arg(int(atTarget->presses)).arg(int(atBox->presses)));
        if (atTarget->presses != kKeys || !where.isEmpty())
            fail(QStringLiteral("row m: %1 of 40 keys reached the workbench (%2)").arg(int(atTarget->presses)).arg(where));
        // It asks the window manager for no focus at all.
        if (m_keys.takesFocus(onGui([box] { return Window(box->winId()); })))
            fail(QStringLiteral("row m: the message lets the window manager give it the keys"));
        // F6, which it names, gives it the focus, on 确定; Escape (or Return, KOV_DRIVER_MESSAGE_KEY)
        // closes it and the keys go to the workbench again.
        const QString hint = onGui([box] { return box->informativeText(); });
        if (!hint.contains(QLatin1String("F6")))
            fail(QStringLiteral("row m: the message does not name its key: \"%1\"").arg(hint));
        const QPointer<QMessageBox> message(box);
        if (!qEnvironmentVariableIsEmpty("KOV_DRIVER_MESSAGE_CLICK")) {
            // A click on its text, which takes the focus inside the message, not its window's.
            auto *text = onGui([box] { return box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")); });
            if (!text)
                fail(QStringLiteral("row m: the message has no text"));
            m_keys.click(onGui([text] { return text->mapToGlobal(QPoint(text->width() / 4, text->height() / 2)); }));
            waitFor(QStringLiteral("the message's text clicked"), [&] { return message && message->focusWidget() == text; });
            if (onGui([&] { return QApplication::focusWidget() != target; }))
                fail(QStringLiteral("row m: the click took the keys from the workbench (%1)").arg(onGui(state)));
        }
        m_keys.press(XK_F6, 40);
        waitFor(QStringLiteral("the message active by F6, 确定 focused"), [&] {
            return message && message->isActiveWindow() && message->button(QMessageBox::Ok)->hasFocus();
        });
        const bool byReturn = qEnvironmentVariable("KOV_DRIVER_MESSAGE_KEY") == QLatin1String("Return");
        m_keys.press(byReturn ? XK_Return : XK_Escape, 40);
        waitFor(QStringLiteral("the message closed by %1, the workbench's button focused")
                    .arg(QLatin1String(byReturn ? "Return" : "Escape")),
                [&] { return !message && QApplication::focusWidget() == target && target->isActiveWindow(); });
        const int before = atTarget->presses;
        m_keys.press(XK_Shift_L, 20);
        waitFor(QStringLiteral("a key at the workbench"), [&] { return atTarget->presses > before; });
        log(QStringLiteral("row m: F6 focused the message, %1 closed it").arg(QLatin1String(byReturn ? "Return" : "Escape")));
        onGui([=] { delete atTarget; });
    }

    // x
    void closedDuringTheTelling()
    {
        waitFor(QStringLiteral("the telling begun"), [] { return bool(Telling::began); });
        // The client's windows after the close: none may show.
        onGui([this] { qApp->installEventFilter(new AfterTheClose(mainWindow(), m_end)); });
        pause(qEnvironmentVariableIntValue("KOV_DRIVER_CLOSE_MS"));
        const Window window = onGui([this] { return Window(mainWindow()->winId()); });
        log(QStringLiteral("row x: closing at %1 ms since the epoch, %2 ms into the telling")
                .arg(QDateTime::currentMSecsSinceEpoch())
                .arg(qEnvironmentVariableIntValue("KOV_DRIVER_CLOSE_MS")));
        m_keys.close(window);
        // The client's event loop ends with its window: its state is no longer asked for.
        while (!Telling::windowGone) {
            if (Clock::now() > m_end)
                fail(QStringLiteral("row x: the window did not close"));
            pause(5);
        }
    }

    // Watches the client's windows once the close has come: the telling must have been asked to
    // stop by the time the main window goes (else the client ends with status 3 at end); a window
    // shown after the close ends the client with status 3.
    class AfterTheClose : public QObject
    {
    public:
        AfterTheClose(QWidget *window, Clock::time_point end)
            : m_window(window)
            , m_end(end)
        {
        }

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (watched == m_window && event->type() == QEvent::Close)
                m_closing = true;
            if (watched == m_window && event->type() == QEvent::Hide) {
                while (!Telling::stopAsked) {
                    if (Clock::now() > m_end)
                        fail(QStringLiteral("row x: the window went, the telling not asked to stop"));
                    pause(5);
                }
                Telling::windowGone = true;
            }
            auto *widget = qobject_cast<QWidget *>(watched);
            if (m_closing && event->type() == QEvent::Show && widget && widget->isWindow()
                && !widget->inherits("QSplashScreen"))
                fail(QStringLiteral("row x: %1 \"%2\" showed after the close")
                         .arg(QLatin1String(widget->metaObject()->className()), widget->windowTitle()));
            return false;
        }

    private:
        const QPointer<QWidget> m_window;
        const Clock::time_point m_end;
        bool m_closing = false;
    };

    // Counts the key presses a widget receives.
    class KeyCounter : public QObject
    {
    public:
        explicit KeyCounter(QObject *parent)
            : QObject(parent)
        {
        }
        std::atomic<int> presses{0};

    protected:
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::KeyPress)
                ++presses;
            return false;
        }
    };

    // Keys pressed on target one after another, 100 ms apart, for three passes of the checks'
    // 5 s task timer; every one must reach target.
    void typeForThreePasses(QWidget *target, const QVector<KeySym> &keys)
    {
        auto *counter = onGui([target] {
            auto *filter = new KeyCounter(target);
            target->installEventFilter(filter);
            return filter;
        });
        focus(target);
        const auto end = Clock::now() + std::chrono::milliseconds(16000);
        int pressed = 0;
        while (Clock::now() < end) {
            m_keys.press(keys.at(pressed % keys.size()), 20);
            ++pressed;
        }
        const auto settled = Clock::now() + std::chrono::seconds(2);
        while (counter->presses < pressed && Clock::now() < settled)
            pause(20);
        log(QStringLiteral("row %1: %2 of %3 keys reached %4").arg(m_row).arg(int(counter->presses)).arg(pressed).arg(target->objectName()));
        if (counter->presses != pressed)
            fail(QStringLiteral("row %1: %2 of %3 keys reached %4 (%5)")
                     .arg(m_row).arg(int(counter->presses)).arg(pressed).arg(target->objectName(), onGui(state)));
        onGui([target, counter] {
            target->removeEventFilter(counter);
            delete counter;
        });
    }

    // Signed in by the toolbar's 登录 and the sign-in dialog, filled in as a user fills it.
    void signIn()
    {
        // Once for the rows that need it.
        if (m_signedIn)
            return;
        m_signedIn = true;
        auto *button = onGui([this] {
            for (auto *button : mainWindow()->findChildren<QPushButton *>()) {
                if (button->text() == QStringLiteral("登录"))
                    return button;
            }
            return static_cast<QPushButton *>(nullptr);
        });
        if (!button)
            fail(QStringLiteral("no 登录"));
        QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
        QWidget *dialog = nullptr;
        waitFor(QStringLiteral("the sign-in dialog"), [&] {
            QWidget *modal = QApplication::activeModalWidget();
            dialog = modal && modal->inherits("DialogLogin") ? modal : nullptr;
            return dialog != nullptr;
        });
        auto *login = child<QPushButton>(dialog, "pushButtonLogin");
        onGui([dialog] {
            dialog->findChild<QComboBox *>(QStringLiteral("comboBoxUserCode"))->setEditText(QStringLiteral("demo"));
            dialog->findChild<QLineEdit *>(QStringLiteral("lineEditUserPwd"))->setText(QStringLiteral("pw"));
            QString code;
            for (auto *label : dialog->findChildren<QLabel *>()) {
                if (label->inherits("XValidateLabel"))
                    code = label->text();
            }
            dialog->findChild<QLineEdit *>(QStringLiteral("lineEditValidateCode"))->setText(code);
        });
        QMetaObject::invokeMethod(login, "click", Qt::QueuedConnection);
        waitFor(QStringLiteral("signed in"), [this] {
            for (auto *label : mainWindow()->findChildren<QLabel *>()) {
                if (label->text() == QStringLiteral("欢迎您,demo"))
                    return !QApplication::activeModalWidget();
            }
            return false;
        });
    }

    void showPageByButton(const QString &text)
    {
        auto *button = onGui([this, text] {
            for (auto *button : mainWindow()->findChildren<QToolButton *>()) {
                if (button->text() == text)
                    return button;
            }
            return static_cast<QToolButton *>(nullptr);
        });
        if (!button)
            fail(QStringLiteral("no button ") + text);

        QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
    }

    QWidget *page(const char *className)
    {
        QWidget *found = onGui([this, className] {
            for (auto *widget : mainWindow()->findChildren<QWidget *>()) {
                if (widget->inherits(className))
                    return widget;
            }
            return static_cast<QWidget *>(nullptr);
        });
        if (!found)
            fail(QStringLiteral("no page ") + QLatin1String(className));
        return found;
    }

    static bool holds(const QAbstractItemView *view, const QString &text)
    {
        const QAbstractItemModel *model = view->model();
        for (int column = 0; column < model->columnCount(); ++column) {
            if (!model->match(model->index(0, column), Qt::DisplayRole, text, 1, Qt::MatchContains).isEmpty())
                return true;
        }
        return false;
    }

    // 导入号码文件..., chosen in the menu of 导入文件 by Space, Down and Enter.
    void openImportDialog()
    {
        focus(onGui([this] { return mainWindow()->findChild<QAbstractButton *>(QStringLiteral("importFilePB")); }));
        m_keys.press(XK_space, 40);
        waitFor(QStringLiteral("the menu of 导入文件"), [] {
            return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr;
        });
        m_keys.press(XK_Down, 40);
        waitFor(QStringLiteral("导入号码文件... chosen"), [] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            return menu && menu->activeAction() && menu->activeAction()->text() == QStringLiteral("导入号码文件...");
        });
        m_keys.press(XK_Return, 40);
    }

    void startWindow()
    {
        m_row = QLatin1Char('-');
        // Without a window manager nothing activates the window: its user clicks it first (on
        // the workbench's count of numbers, which presses nothing).
        const bool click = qEnvironmentVariableIsSet("KOV_DRIVER_CLICK_WINDOW");
        waitFor(QStringLiteral("the main window%1, with no box").arg(QLatin1String(click ? ", shown" : ", active")), [&] {
            // A box the start shows is closed as a user would.
            if (QWidget *modal = QApplication::activeModalWidget()) {
                log(QStringLiteral("closing \"%1\"").arg(modal->windowTitle()));
                modal->close();
                return false;
            }
            QWidget *window = mainWindow();
            return window && (click ? window->windowHandle()->isExposed() : window->isActiveWindow())
                   && window->findChild<QWidget *>(QStringLiteral("comparePB"))->isVisible();
        });
        if (!click)
            return;
        m_keys.click(onGui([this] {
            const auto *count = mainWindow()->findChild<QLabel *>(QStringLiteral("sourcecounterLabel"));
            return count->mapToGlobal(count->rect().center());
        }));
        waitFor(QStringLiteral("the main window active by a click"), [this] { return mainWindow()->isActiveWindow(); });
    }

    // 文件处理, opened by Space on the workbench's 文件处理.
    QWidget *openFileProcessing()
    {
        return openByButton(onGui([this] { return mainWindow()->findChild<QAbstractButton *>(QStringLiteral("comparePB")); }),
                            "DialogFileCompare");
    }

    // A dialog of className opened by a press of Space on button, once it has the keyboard.
    QWidget *openByButton(QAbstractButton *button, const char *className)
    {
        focus(button);
        m_keys.press(XK_space, 40);
        QWidget *dialog = nullptr;
        waitFor(QStringLiteral("%1, active").arg(QLatin1String(className)), [&] {
            QWidget *modal = QApplication::activeModalWidget();
            dialog = modal && modal->inherits(className) && modal->isActiveWindow() ? modal : nullptr;
            return dialog != nullptr;
        });
        return dialog;
    }

    // The save dialog that has opened, shown in KOV_DRIVER_SAVE_FOLDER (the client runs in
    // another folder): "existdir" typed and Enter open that folder; the dialog stays.
    void openTypedFolder()
    {
        const QString inside = QDir(savedFolder() + QStringLiteral("/existdir")).canonicalPath();
        QPointer<QFileDialog> files;
        QLineEdit *name = nullptr;
        waitFor(QStringLiteral("the save dialog, its name field focused"), [&] {
            files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            name = files ? files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
            return name && name->hasFocus() && files->isActiveWindow();
        });
        onGui([&] { files->setDirectory(savedFolder()); });
        typeInto(name, QStringLiteral("existdir"));
        m_keys.press(XK_Return, 40);
        waitFor(QStringLiteral("existdir opened by its name and Enter"), [&] {
            if (!files || !files->isVisible() || QApplication::activeModalWidget() != files)
                fail(QStringLiteral("row %1: existdir and Enter answered the save dialog (%2)").arg(m_row, state()));
            return files->directory().canonicalPath() == inside;
        });
        log(QStringLiteral("row %1: existdir typed opened %2").arg(m_row, inside));
    }

    // text typed into the name field of a file dialog, in place of what it held. A press held
    // past the repeat delay (a machine too busy to end it in time) types its character again:
    // the text is typed anew.
    void typeInto(QLineEdit *name, const QString &text)
    {
        for (bool typed = false; !typed;) {
            onGui([name] { name->clear(); });
            m_keys.type(text);
            waitFor(QStringLiteral("\"%1\" typed").arg(text), [&] { return name->text().size() >= text.size(); });
            typed = onGui([&] { return name->text() == text; });
        }
    }

    // The file dialog that has opened: the path typed into its name field and Enter; with
    // replacing, the question before the file is replaced is answered yes by Tab and Enter.
    void typeIntoFileDialog(const QString &path, bool replacing = false)
    {
        QLineEdit *name = nullptr;
        waitFor(QStringLiteral("the file dialog, its name field focused"), [&] {
            auto *files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            name = files ? files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
            return name && name->hasFocus() && files->isActiveWindow();
        });
        typeInto(name, path);
        m_keys.press(XK_Return, 40);
        if (replacing) {
            QPointer<QMessageBox> question;
            waitFor(QStringLiteral("the question before replacing, active"), [&] {
                question = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                return question && question->button(QMessageBox::Yes) && question->isActiveWindow();
            });
            m_keys.press(XK_Tab, 40);
            waitFor(QStringLiteral("the focus on the question's yes"), [&] {
                return !question || question->button(QMessageBox::Yes)->hasFocus();
            });
            m_keys.press(XK_Return, 40);
        }
        waitFor(QStringLiteral("the file dialog closed by Enter"), [] {
            return !qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        });
    }

    // The box saying text, once it has the keyboard, closed by a press of Enter.
    void closeBoxByEnter(const QString &text)
    {
        QPointer<QMessageBox> box;
        waitFor(QStringLiteral("the box \"%1\", active").arg(text), [&] {
            box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            return box && box->text() == text && box->isActiveWindow();
        });
        m_keys.press(XK_Return, 40);
        waitFor(QStringLiteral("the box \"%1\" closed by Enter").arg(text), [&] { return !box || !box->isVisible(); });
    }

    void closeByEscape(QWidget *dialog)
    {
        const QPointer<QWidget> kept(dialog);
        waitFor(QStringLiteral("%1 active").arg(dialog->metaObject()->className()), [&] {
            return !kept || kept->isActiveWindow();
        });
        m_keys.press(XK_Escape, 40);
        waitFor(QStringLiteral("the dialog closed by Escape"), [&] { return !kept || !kept->isVisible(); });
    }

    // The keyboard's focus on widget, its window active.
    void focus(QWidget *widget)
    {
        if (!widget)
            fail(QStringLiteral("nothing to focus"));
        waitFor(QStringLiteral("the focus on %1").arg(widget->objectName()), [widget] {
            if (!widget->window()->isActiveWindow())
                return false;
            widget->setFocus(Qt::OtherFocusReason);
            return widget->hasFocus();
        });
    }

    template <typename T>
    T *child(QWidget *parent, const char *name)
    {
        T *found = onGui([parent, name] { return parent->findChild<T *>(QLatin1String(name)); });
        if (!found)
            fail(QStringLiteral("no %1").arg(QLatin1String(name)));
        return found;
    }

    // What a failed wait saw: the active window, the modal one, the focus.
    static QString state()
    {
        const auto name = [](const QWidget *widget) {
            return widget ? QStringLiteral("%1 \"%2\"").arg(QLatin1String(widget->metaObject()->className()),
                                                             widget->objectName())
                          : QStringLiteral("none");
        };
        return QStringLiteral("active window %1, modal %2, focus %3")
            .arg(name(QApplication::activeWindow()), name(QApplication::activeModalWidget()),
                 name(QApplication::focusWidget()));
    }

    static QWidget *mainWindow()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMainWindow *>(widget) && widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    // f() on the client's graphical thread; its result.
    template <typename F>
    static auto onGui(F f) -> decltype(f())
    {
        if constexpr (std::is_void_v<decltype(f())>) {
            QMetaObject::invokeMethod(qApp, f, Qt::BlockingQueuedConnection);
        } else {
            decltype(f()) result{};
            QMetaObject::invokeMethod(qApp, [&] { result = f(); }, Qt::BlockingQueuedConnection);
            return result;
        }
    }

    void waitFor(const QString &what, const std::function<bool()> &check)
    {
        log(QStringLiteral("row %1: waiting for %2").arg(m_row, what));
        while (!onGui(check)) {
            if (Clock::now() > m_end)
                fail(QStringLiteral("row %1: waited in vain for %2 (%3)").arg(m_row, what, onGui(state)));
            pause(20);
        }
    }

    const Clock::time_point m_end;
    Keyboard m_keys;
    QChar m_row;
    bool m_signedIn = false;
};

std::atomic_bool driverEnded{false};

// The client's exit waits for the driver's thread to be done with Qt and the display: row x
// ends once the window went, while the client goes on to its end. Bounded, for a driver
// that hangs in a call to the window's thread, which no longer answers.
void waitForTheDriver()
{
    const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
    while (!driverEnded && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void startDriver()
{
    Driver::prepare();
    qAddPostRoutine(waitForTheDriver);
    // Plays once the application's event loop runs.
    QTimer::singleShot(0, qApp, [] {
        std::thread([] {
            {
                Driver driver;
                driver.play();
            }
            driverEnded = true;
        }).detach();
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriver)

// The lookups of the client's files, for the hold of row x.
extern "C" __attribute__((visibility("default"))) int lstat(const char *path, struct stat *status)
{
    static const auto real = reinterpret_cast<int (*)(const char *, struct stat *)>(::dlsym(RTLD_NEXT, "lstat"));
    Telling::holdAt(path);
    return real(path, status);
}

extern "C" __attribute__((visibility("default"))) int lstat64(const char *path, struct stat64 *status)
{
    static const auto real = reinterpret_cast<int (*)(const char *, struct stat64 *)>(::dlsym(RTLD_NEXT, "lstat64"));
    Telling::holdAt(path);
    return real(path, status);
}
