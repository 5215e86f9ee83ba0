#include <core/widgets/BrowserLink.h>
#include <core/widgets/LinkOpener_p.h>

#include <BrowserStandIn.h>
#include <DebugCapture.h>
#include <DialogAnswerer.h>
#include <FakeOpener.h>
#include <NoBrowser.h>
#include <ScopedEnvironment.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace {

using Address = BrowserLink::Address;

const QString kNotOpened = QStringLiteral("无法打开浏览器，请设置系统的默认浏览器后重试");
const QString kCopy = QStringLiteral("，或将下面的地址复制到浏览器中打开：");
const QString kHidden = QStringLiteral("。\n该地址可能带有您的登录信息，不予显示。");
const QString kTooLong = QStringLiteral("。\n该地址太长，无法显示。");

// A signed account page's address: the service's encryption of the user's hash and the
// signature, which no message and no output may show.
const QString kSigned = QStringLiteral("http://acc.example/account?s=hv&r=0123456789abcdef0123456789abcdef"
                                       "&u=a%2Bb%2Fc%3D&p=index");

// A shown address with a password, which no message and no output may show, and as the
// message shows it.
const QString kWithPassword = QStringLiteral("http://user:pass-word@ads.example/a?x=1&y=2");
const QString kWithoutPassword = QStringLiteral("http://user@ads.example/a?x=1&y=2");

// What no output may hold of kWithPassword and kSigned, in any of their forms.
const QStringList kSecrets = {QStringLiteral("pass-word"), QStringLiteral("acc.example"),
                              QStringLiteral("0123456789abcdef"), QStringLiteral("a%2Bb%2Fc%3D"),
                              QStringLiteral("a+b/c=")};

const char kWaitVariable[] = "KOV_LINK_OPENER_WAIT_MS";
const QString kNotOpenedLine = QStringLiteral(": the address is not opened");

// The process's standard output and error, into a file for a scope: what a child that inherits
// them writes lands there too. Where the test failed meanwhile, its messages are given back to
// the output at the end.
class OutputInFile
{
public:
    OutputInFile()
    {
        if (!m_file.open())
            return;
        fflush(stdout);
        fflush(stderr);
        // Kept from the children, whose output is the file's.
        m_out = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
        m_error = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        ::dup2(m_file.handle(), STDOUT_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~OutputInFile()
    {
        const QByteArray written = end();
        if (QTest::currentTestFailed())
            fwrite(written.constData(), 1, size_t(written.size()), stderr);
    }
    OutputInFile(const OutputInFile &) = delete;
    OutputInFile &operator=(const OutputInFile &) = delete;

    bool isValid() const { return m_out >= 0 && m_error >= 0; }

    // Puts the output back, and gives what was written meanwhile.
    QByteArray end()
    {
        if (m_out >= 0) {
            fflush(stdout);
            fflush(stderr);
            ::dup2(m_out, STDOUT_FILENO);
            ::dup2(m_error, STDERR_FILENO);
            ::close(m_out);
            ::close(m_error);
            m_out = m_error = -1;
        }
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    QTemporaryFile m_file;
    int m_out = -1;
    int m_error = -1;
};

// The secrets that text holds, one a line.
QString secretsIn(const QString &text)
{
    QStringList found;
    for (const QString &secret : kSecrets) {
        if (text.contains(secret))
            found << secret;
    }
    return found.join(QLatin1Char('\n'));
}

// The shells of this process still running (each hand-over's, the only shells it starts).
int runningShells()
{
    int shells = 0;
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &process : processes) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(process));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces, not a ") ".
        const QByteArray line = stat.readAll();
        const int nameEnd = line.lastIndexOf(") ");
        const QList<QByteArray> fields = line.mid(nameEnd + 2).split(' ');
        if (nameEnd > 0 && line.contains(" (sh) ") && fields.size() > 1 && fields.at(0) != "Z"
            && fields.at(1).toLongLong() == QCoreApplication::applicationPid())
            ++shells;
    }
    return shells;
}

// A window where the user typed into a field, with the button the link is asked from.
class LinkWindow : public QWidget
{
public:
    LinkWindow()
    {
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(field);
        layout->addWidget(button);
    }

    QLineEdit *field = new QLineEdit;
    QPushButton *button = new QPushButton(QStringLiteral("账户信息"));
};

// What the message showed besides its text.
struct Seen
{
    QPointer<QWidget> parentWindow;
    Qt::WindowModality modality = Qt::NonModal;
    Qt::TextFormat format = Qt::AutoText;
    // The text of the field the address is copied from, "" when it shows none.
    QString field;
    bool fieldReadOnly = false;
};

// Where the links go.
enum class Desktop {
    NoOpener,
    DebiansXdgOpen,
    FailingXdgOpen,
    FailingBrowser,
    FailingBrowserBesideDebiansXdgOpen,
};

// The client's end while its links are handed on, in a process of its own: a link handed to the
// opener of the first folder (held at its gate), one to the failing opener of the second, and an
// end: "quits" (its loop quits), "returns" (without its loop, as a start that gives up), "closes
// its window" (then its loop quits).
int endWhileOpenersRun(const QStringList &arguments)
{
    if (arguments.size() != 3)
        return 2;
    auto window = std::make_unique<LinkWindow>();
    window->show();
    qputenv("PATH", QFile::encodeName(arguments.at(0)));
    BrowserLink::open(window->button, QUrl(kSigned), BrowserLink::Address::Hidden);
    qputenv("PATH", QFile::encodeName(arguments.at(1)));
    BrowserLink::open(window->button, QUrl(kWithPassword), BrowserLink::Address::Shown);
    const QString end = arguments.at(2);
    if (end == QLatin1String("returns"))
        return 0;
    if (end == QLatin1String("closes its window"))
        window.reset();
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    return QApplication::exec();
}

} // namespace

Q_DECLARE_METATYPE(BrowserLink::Address)
Q_DECLARE_METATYPE(Desktop)

class tst_BrowserLink : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void aBrowserThatTakesTheAddressIsAllThatHappens();
    void noBrowserIsToldOnTheWindowWithWhatMayBeShown_data();
    void noBrowserIsToldOnTheWindowWithWhatMayBeShown();
    void onlyWebAddressesAreHandedOnOrTold_data();
    void onlyWebAddressesAreHandedOnOrTold();
    void noSecretOfAnAddressReachesTheOutput();
    void theAddressIsCopiedByKeys_data();
    void theAddressIsCopiedByKeys();
    void theMessageGoesWithItsWindow();
    void aMessageClosedBeforeItIsShownLeavesTheFocusWithTheWindow();
    void anAddressTheOpenerDoesNotOpenIsToldAndNoSecretReachesTheOutput_data();
    void anAddressTheOpenerDoesNotOpenIsToldAndNoSecretReachesTheOutput();
    void theWindowAnswersWhileTheOpenerRunsAndAnOpenerThatHandsOnShowsNothing();
    void anOpenerStillRunningAtTheWaitCountsAsOpenedAndRunsOn();
    void manyOpenersRunningOnHoldNoMoreThanTheirBoundInTheClient();
    void aDesktopWithoutXdgOpenOpensByItsOwnOpener_data();
    void aDesktopWithoutXdgOpenOpensByItsOwnOpener();
    void aLinkClickedTwiceBeforeItsOpenerFailsIsToldOnce_data();
    void aLinkClickedTwiceBeforeItsOpenerFailsIsToldOnce();
    void aWindowGoneBeforeTheOpenerFailsHearsNothing_data();
    void aWindowGoneBeforeTheOpenerFailsHearsNothing();
    void theClientEndsCleanlyWhileOpenersRunAndLeavesThemRunning_data();
    void theClientEndsCleanlyWhileOpenersRunAndLeavesThemRunning();

private:
    // Answers the message on the window as the user does (saving its picture as state) and
    // checks what it showed, and that the window has its focus back where the user left it.
    void answerTheMessage(const QString &text, const QString &field, const QString &state);

    std::unique_ptr<LinkWindow> m_window;
    BrowserStandIn m_browser;
};

void tst_BrowserLink::init()
{
    m_window = std::make_unique<LinkWindow>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get(), TestBound::remainingMs()));
    m_window->field->setFocus();
    KOV_TRY_COMPARE(QApplication::focusWidget(), m_window->field);
    m_browser.opened.clear();
}

void tst_BrowserLink::cleanup()
{
    m_window.reset();
}

void tst_BrowserLink::aBrowserThatTakesTheAddressIsAllThatHappens()
{
    BrowserLink::setStandIn(&m_browser);
    DialogAnswerer answerer;
    BrowserLink::open(m_window->button, QUrl(kSigned), Address::Hidden);
    BrowserLink::setStandIn(nullptr);
    QCOMPARE(m_browser.opened, QList<QUrl>{QUrl(kSigned)});
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(answerer.answered(), 0);
}

void tst_BrowserLink::noBrowserIsToldOnTheWindowWithWhatMayBeShown_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<Address>("shown");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");

    const QString plain = QStringLiteral("http://ads.example/a?x=1&y=2#top");
    QTest::newRow("plain link") << plain << Address::Shown << kNotOpened + kCopy << plain;
    QTest::newRow("signed account page") << kSigned << Address::Hidden << kNotOpened + kHidden << "";
    // What the browser takes: Chinese and spaces encoded, markup no markup.
    QTest::newRow("Chinese, a space and markup")
        << QStringLiteral("https://ads.example/号码 <b>x</b>") << Address::Shown << kNotOpened + kCopy
        << QStringLiteral("https://ads.example/%E5%8F%B7%E7%A0%81%20%3Cb%3Ex%3C/b%3E");
    QTest::newRow("password in the address") << QStringLiteral("http://user:secret@ads.example/") << Address::Shown
                                             << kNotOpened + kCopy << QStringLiteral("http://user@ads.example/");
    // One word with no place to break a line: the field wraps it.
    const QString atTheBound = QStringLiteral("http://ads.example/") + QString(BrowserLink::kShownChars - 19, QLatin1Char('a'));
    QTest::newRow("as long as is shown") << atTheBound << Address::Shown << kNotOpened + kCopy << atTheBound;
    QTest::newRow("longer than is shown") << atTheBound + QLatin1Char('a') << Address::Shown << kNotOpened + kTooLong
                                          << "";
}

void tst_BrowserLink::noBrowserIsToldOnTheWindowWithWhatMayBeShown()
{
    QFETCH(QString, address);
    QFETCH(Address, shown);
    QFETCH(QString, text);
    QFETCH(QString, field);

    NoBrowser noBrowser;
    BrowserLink::open(m_window->button, QUrl(address), shown);
    // Not waited for: open() is back before the message is answered.
    QVERIFY(m_window->findChild<QMessageBox *>());
    answerTheMessage(text, field, QStringLiteral("no-browser-")
                                      + QString::fromLatin1(QTest::currentDataTag()).remove(QLatin1Char(','))
                                            .replace(QLatin1Char(' '), QLatin1Char('-')));
}

void tst_BrowserLink::answerTheMessage(const QString &text, const QString &field, const QString &state)
{
    // The message takes the focus, on its button (waited for before it is answered: its window
    // is activated after it shows, later the longer its address).
    const QPointer<QMessageBox> box = m_window->findChild<QMessageBox *>();
    QVERIFY(box);
    KOV_TRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(box->button(QMessageBox::Ok)));
    DialogAnswerer answerer;
    if (!state.isEmpty())
        answerer.setScreenshotLibrary(QStringLiteral("KOVCore"));
    Seen seen;
    answerer.setInspector([&seen](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QVERIFY(box);
        seen.parentWindow = box->parentWidget() ? box->parentWidget()->window() : nullptr;
        seen.modality = box->windowModality();
        seen.format = box->textFormat();
        if (auto *details = box->findChild<QTextEdit *>()) {
            if (details->isVisible())
                seen.field = details->toPlainText();
            seen.fieldReadOnly = details->isReadOnly();
        }
    });
    answerer.pressButton(QDialogButtonBox::Ok, state);

    KOV_TRY_COMPARE(answerer.answered(), 1);
    QCOMPARE(answerer.seenTitles(), QStringList{"提示"});
    QCOMPARE(answerer.seenTexts(), QStringList{text});
    QCOMPARE(seen.parentWindow.data(), m_window.get());
    QCOMPARE(seen.modality, Qt::WindowModal);
    QCOMPARE(seen.format, Qt::PlainText);
    QCOMPARE(seen.field, field);
    if (!field.isEmpty())
        QVERIFY(seen.fieldReadOnly);
    // The window has its focus back where the user left it.
    KOV_TRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(m_window.get()));
    KOV_TRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(m_window->field));
    QVERIFY(!m_window->findChild<QMessageBox *>());
}

void tst_BrowserLink::onlyWebAddressesAreHandedOnOrTold_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("local file") << "file:///etc/passwd";
    QTest::newRow("script") << "javascript:alert(1)";
    QTest::newRow("no host") << "http:///index.html";
    QTest::newRow("empty") << "";
}

void tst_BrowserLink::onlyWebAddressesAreHandedOnOrTold()
{
    QFETCH(QString, address);
    for (const char *scheme : {"http", "https", "file", "javascript"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &m_browser, "open");
    BrowserLink::setStandIn(&m_browser);
    DialogAnswerer answerer;
    BrowserLink::open(m_window->button, QUrl(address), Address::Shown);
    BrowserLink::setStandIn(nullptr);
    QVERIFY(m_browser.opened.isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(!m_window->findChild<QMessageBox *>());
    for (const char *scheme : {"http", "https", "file", "javascript"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
}

void tst_BrowserLink::noSecretOfAnAddressReachesTheOutput()
{
    NoBrowser noBrowser;
    DialogAnswerer answerer;
    DebugCapture capture;
    BrowserLink::open(m_window->button, QUrl(QStringLiteral("http://ads.example/shown")), Address::Shown);
    KOV_TRY_COMPARE(answerer.answered(), 1);
    BrowserLink::open(m_window->button, QUrl(kSigned), Address::Hidden);
    KOV_TRY_COMPARE(answerer.answered(), 2);
    // A shown address's password is left out of the message: of the output too.
    BrowserLink::open(m_window->button, QUrl(kWithPassword), Address::Shown);
    KOV_TRY_COMPARE(answerer.answered(), 3);
    qWarning("after the hidden address");
    const QString output = capture.text();
    // Each says why, naming no address.
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), QStringLiteral("BrowserLink: no opener found") + kNotOpenedLine),
             3);
    QVERIFY2(!output.contains(QStringLiteral("example")), qPrintable(output));
    // The output's handler is the one before.
    QVERIFY(output.contains(QStringLiteral("after the hidden address")));
}

void tst_BrowserLink::theAddressIsCopiedByKeys_data()
{
    QTest::addColumn<int>("closing");
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

// Tab reaches the address's field, Ctrl+A and Ctrl+C copy the address, and the message's keys
// close it from there; the window has its focus back.
void tst_BrowserLink::theAddressIsCopiedByKeys()
{
    QFETCH(int, closing);

    NoBrowser noBrowser;
    const QString address = QStringLiteral("http://ads.example/a?x=1&y=2");
    BrowserLink::open(m_window->button, QUrl(address), Address::Shown);
    const QPointer<QMessageBox> box = m_window->findChild<QMessageBox *>();
    QVERIFY(box);
    KOV_TRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(box->button(QMessageBox::Ok)));
    auto *field = box->findChild<QTextEdit *>();
    QVERIFY(field);
    // Past the button that hides the field.
    for (int tabs = 0; tabs < 3 && QApplication::focusWidget() != field; ++tabs)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(field));
    QApplication::clipboard()->clear();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), address);
    QCOMPARE(field->toPlainText(), address);
    QTest::keyClick(field, Qt::Key(closing), closing == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    KOV_TRY_VERIFY(!box);
    KOV_TRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(m_window.get()));
    KOV_TRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(m_window->field));
}

void tst_BrowserLink::theMessageGoesWithItsWindow()
{
    NoBrowser noBrowser;
    BrowserLink::open(m_window->button, QUrl(QStringLiteral("http://ads.example/")), Address::Shown);
    const QPointer<QMessageBox> box = m_window->findChild<QMessageBox *>();
    QVERIFY(box);
    KOV_TRY_VERIFY(box->isVisible());
    m_window.reset();
    QVERIFY(!box);
}

// A message answered before the window system has shown it (a program's answer, or a busy window
// manager): the activation its opening asked for comes once it is shown there, after its close;
// the window still has its focus back where the user left it.
void tst_BrowserLink::aMessageClosedBeforeItIsShownLeavesTheFocusWithTheWindow()
{
    NoBrowser noBrowser;
    BrowserLink::open(m_window->button, QUrl(kSigned), Address::Hidden);
    const QPointer<QMessageBox> box = m_window->findChild<QMessageBox *>();
    QVERIFY(box);
    // Closed before any event is handled: nothing of the window system about it has come yet.
    box->button(QMessageBox::Ok)->click();
    QVERIFY(!box->isVisible());
    KOV_TRY_VERIFY(!box);
    KOV_TRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(m_window.get()));
    KOV_TRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(m_window->field));
}

void tst_BrowserLink::anAddressTheOpenerDoesNotOpenIsToldAndNoSecretReachesTheOutput_data()
{
    QTest::addColumn<Desktop>("desktop");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("address");
    QTest::addColumn<Address>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");

    const struct
    {
        const char *name;
        Desktop desktop;
        int status;
    } desktops[] = {
        {"no opener", Desktop::NoOpener, 0},
        {"Debian's xdg-open without a browser", Desktop::DebiansXdgOpen, 0},
        {"an opener ending with 1", Desktop::FailingXdgOpen, 1},
        {"an opener ending with 3", Desktop::FailingXdgOpen, 3},
        {"an opener ending with 4", Desktop::FailingXdgOpen, 4},
        {"an opener killed", Desktop::FailingXdgOpen, -9},
        {"BROWSER ending with 1", Desktop::FailingBrowser, 1},
        {"BROWSER ending with 1 beside Debian's xdg-open", Desktop::FailingBrowserBesideDebiansXdgOpen, 1},
    };
    for (const auto &desktop : desktops) {
        QTest::addRow("%s, a password", desktop.name) << desktop.desktop << desktop.status << kWithPassword
                                                      << Address::Shown << kNotOpened + kCopy << kWithoutPassword;
        QTest::addRow("%s, a signed page", desktop.name) << desktop.desktop << desktop.status << kSigned
                                                         << Address::Hidden << kNotOpened + kHidden << QString();
    }
}

// Whatever the opener printed (the whole address, as Debian's does), the output holds no secret.
void tst_BrowserLink::anAddressTheOpenerDoesNotOpenIsToldAndNoSecretReachesTheOutput()
{
    QFETCH(Desktop, desktop);
    QFETCH(int, status);
    QFETCH(QString, address);
    QFETCH(Address, kind);
    QFETCH(QString, text);
    QFETCH(QString, field);

    const bool debians = desktop == Desktop::DebiansXdgOpen || desktop == Desktop::FailingBrowserBesideDebiansXdgOpen;
    const QString without = debians ? FakeOpener::withoutDebiansXdgOpen() : QString();
    if (!without.isEmpty())
        QSKIP(qPrintable(without));
    NoBrowser noBrowser;
    // The opener's end is awaited whatever the machine's load.
    ScopedEnvironment wait(kWaitVariable, QByteArray::number(TestBound::pastTheBoundMs()));
    std::unique_ptr<FakeOpener> opener;
    if (desktop == Desktop::FailingXdgOpen)
        opener = std::make_unique<FakeOpener>(status);
    if (desktop == Desktop::FailingBrowser || desktop == Desktop::FailingBrowserBesideDebiansXdgOpen)
        opener = std::make_unique<FakeOpener>(status, FakeOpener::Ends::AtOnce, QStringLiteral("failing-browser"));
    QVERIFY(!opener || opener->isValid());
    const ScopedEnvironment browser("BROWSER", opener && opener->program().endsWith(QLatin1String("browser"))
                                                   ? QFile::encodeName(opener->program())
                                                   : QByteArray());
    const ScopedEnvironment path("PATH", debians ? FakeOpener::systemPath() : qgetenv("PATH"));

    DebugCapture capture;
    OutputInFile output;
    QVERIFY(output.isValid());
    BrowserLink::open(m_window->button, QUrl(address), kind);
    KOV_TRY_VERIFY(m_window->findChild<QMessageBox *>());
    answerTheMessage(text, field, QString());
    if (QTest::currentTestFailed())
        return;
    const QString written = QString::fromLocal8Bit(output.end());
    // It ran to its end (xdg-open runs BROWSER more than once).
    if (opener)
        QVERIFY(opener->ended() > 0);
    // One line says why, naming the opener and no address.
    QCOMPARE(DebugCapture::countEndingWith(capture.lines(), kNotOpenedLine), 1);
    const QString all = written + capture.text();
    QVERIFY2(secretsIn(all).isEmpty(), qPrintable(all));
    QVERIFY2(!all.contains(QStringLiteral("example")), qPrintable(all));
}

void tst_BrowserLink::theWindowAnswersWhileTheOpenerRunsAndAnOpenerThatHandsOnShowsNothing()
{
    NoBrowser noBrowser;
    ScopedEnvironment wait(kWaitVariable, QByteArray::number(TestBound::pastTheBoundMs()));
    FakeOpener opener(0, FakeOpener::Ends::WhenLetGo);
    QVERIFY(opener.isValid());
    DebugCapture capture;
    OutputInFile output;
    QVERIFY(output.isValid());
    // open() runs no loop of its own: an event posted before it runs once it has returned, and
    // the window's loop runs it while the opener waits at its gate.
    bool returned = false;
    bool ranInside = false;
    bool posted = false;
    QTimer::singleShot(0, m_window.get(), [&] {
        ranInside = !returned;
        posted = true;
    });
    BrowserLink::open(m_window->button, QUrl(kSigned), Address::Hidden);
    returned = true;
    KOV_TRY_VERIFY(posted && opener.waiting() == 1);
    QVERIFY(!ranInside);
    QCOMPARE(opener.ended(), 0);
    QTest::keyClicks(m_window->field, QStringLiteral("typed"));
    QCOMPARE(m_window->field->text(), QStringLiteral("typed"));
    QVERIFY(!m_window->findChild<QMessageBox *>());
    QVERIFY(opener.letGo());
    KOV_TRY_COMPARE(DebugCapture::countEndingWith(capture.lines(), QStringLiteral("\" handed the address on")), 1);
    QVERIFY(!m_window->findChild<QMessageBox *>());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(m_window->field));
    const QString all = QString::fromLocal8Bit(output.end()) + capture.text();
    QVERIFY2(secretsIn(all).isEmpty(), qPrintable(all));
}

// An opener that runs the browser in the foreground is left to it: at the wait's end, and when it
// fails later.
void tst_BrowserLink::anOpenerStillRunningAtTheWaitCountsAsOpenedAndRunsOn()
{
    NoBrowser noBrowser;
    ScopedEnvironment wait(kWaitVariable, QByteArrayLiteral("1"));
    FakeOpener opener(1, FakeOpener::Ends::WhenLetGo);
    QVERIFY(opener.isValid());
    DebugCapture capture;
    OutputInFile output;
    QVERIFY(output.isValid());
    BrowserLink::open(m_window->button, QUrl(kWithPassword), Address::Shown);
    // The wait ends once the opener waits at its gate.
    QVERIFY(opener.blockUntilWaiting());
    KOV_TRY_COMPARE(DebugCapture::countEndingWith(capture.lines(), QStringLiteral("ms: the address counts as opened")), 1);
    QVERIFY(!m_window->findChild<QMessageBox *>());
    // Not ended: it is still there to go on.
    QVERIFY(opener.letGo());
    KOV_TRY_COMPARE(DebugCapture::countEndingWith(capture.lines(), QStringLiteral("\" ended with status 1 after its wait")), 1);
    QCOMPARE(opener.ended(), 1);
    QVERIFY(!m_window->findChild<QMessageBox *>());
    QCOMPARE(DebugCapture::countEndingWith(capture.lines(), kNotOpenedLine), 0);
    const QString all = QString::fromLocal8Bit(output.end()) + capture.text();
    QVERIFY2(secretsIn(all).isEmpty(), qPrintable(all));
}

// A browser that does not hand its address to one already open runs in the foreground as long as
// it is open, a link's each: the client holds the shells of a bounded number of them, and lets
// the others run on alone.
void tst_BrowserLink::manyOpenersRunningOnHoldNoMoreThanTheirBoundInTheClient()
{
    NoBrowser noBrowser;
    ScopedEnvironment wait(kWaitVariable, QByteArrayLiteral("1"));
    FakeOpener opener(0, FakeOpener::Ends::WhenLetGo);
    QVERIFY(opener.isValid());
    DebugCapture capture;
    const int links = LinkOpener::KeptPastWait + 3;
    for (int link = 0; link < links; ++link)
        BrowserLink::open(m_window->button, QUrl(kWithPassword), Address::Shown);
    KOV_TRY_COMPARE(opener.waiting(), links);
    KOV_TRY_COMPARE(DebugCapture::countEndingWith(capture.lines(), QStringLiteral("ms: the address counts as opened")),
                    links);
    KOV_TRY_COMPARE(runningShells(), LinkOpener::KeptPastWait);
    // Every opener runs on to its end, those let go too.
    for (int link = 0; link < links; ++link)
        QVERIFY(opener.letGo());
    KOV_TRY_COMPARE(opener.ended(), links);
    KOV_TRY_COMPARE(DebugCapture::countEndingWith(capture.lines(), QStringLiteral("\" ended with status 0 after its wait")),
                    LinkOpener::KeptPastWait);
    KOV_TRY_COMPARE(runningShells(), 0);
    QVERIFY(!m_window->findChild<QMessageBox *>());
}

void tst_BrowserLink::aDesktopWithoutXdgOpenOpensByItsOwnOpener_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QByteArray>("value");
    // What the opener was given, one argument a line; "" where none ran and the user is told.
    QTest::addColumn<QString>("given");
    const QString address = QUrl(kSigned).toEncoded();
    QTest::newRow("KDE") << QByteArray("XDG_CURRENT_DESKTOP") << QByteArray("KDE")
                         << "kfmclient\nexec\n" + address + "\n";
    QTest::newRow("GNOME") << QByteArray("XDG_CURRENT_DESKTOP") << QByteArray("GNOME")
                           << "gnome-open\n" + address + "\n";
    QTest::newRow("a KDE session of old") << QByteArray("KDE_FULL_SESSION") << QByteArray("true")
                                          << "kfmclient\nexec\n" + address + "\n";
    QTest::newRow("another desktop") << QByteArray("XDG_CURRENT_DESKTOP") << QByteArray("XFCE") << QString();
}

// Where there is no xdg-open, KDE's and GNOME's openers take the address, as Qt's services hand
// it on; no other desktop's.
void tst_BrowserLink::aDesktopWithoutXdgOpenOpensByItsOwnOpener()
{
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, value);
    QFETCH(QString, given);

    NoBrowser noBrowser;
    ScopedEnvironment wait(kWaitVariable, QByteArray::number(TestBound::pastTheBoundMs()));
    ScopedEnvironment current("XDG_CURRENT_DESKTOP", QByteArray());
    ScopedEnvironment kde("KDE_FULL_SESSION", QByteArray());
    ScopedEnvironment gnome("GNOME_DESKTOP_SESSION_ID", QByteArray());
    ScopedEnvironment session("DESKTOP_SESSION", QByteArray());
    ScopedEnvironment desktop(variable.constData(), value);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString record = folder.filePath(QStringLiteral("given"));
    for (const QString &name : {QStringLiteral("kfmclient"), QStringLiteral("gnome-open")}) {
        QFile opener(folder.filePath(name));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        // Builtins alone: PATH holds nothing else. Written whole once the shell hears its end.
        opener.write("#!/bin/sh\n{ echo " + name.toLatin1() + "; for a in \"$@\"; do echo \"$a\"; done; } > '"
                     + QFile::encodeName(record) + "'\n");
        opener.close();
        QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    ScopedEnvironment path("PATH", QFile::encodeName(folder.path()));
    DebugCapture capture;
    BrowserLink::open(m_window->button, QUrl(kSigned), Address::Hidden);
    if (given.isEmpty()) {
        KOV_TRY_VERIFY(m_window->findChild<QMessageBox *>());
        QVERIFY(!QFile::exists(record));
        return;
    }
    const QString handedOn = QStringLiteral("\" handed the address on");
    KOV_TRY_COMPARE(DebugCapture::countEndingWith(capture.lines(), handedOn), 1);
    QFile written(record);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(written.readAll()), given);
    QVERIFY(!m_window->findChild<QMessageBox *>());
}

void tst_BrowserLink::aLinkClickedTwiceBeforeItsOpenerFailsIsToldOnce_data()
{
    QTest::addColumn<QString>("second");
    QTest::addColumn<Address>("kind");
    QTest::addColumn<int>("messages");
    QTest::newRow("the same address") << kWithPassword << Address::Shown << 1;
    QTest::newRow("the same address, secret") << kSigned << Address::Hidden << 1;
    QTest::newRow("another address") << kWithoutPassword << Address::Shown << 2;
}

// A double click hands a link on twice before its opener can fail: one message tells it, where
// another address is told on its own.
void tst_BrowserLink::aLinkClickedTwiceBeforeItsOpenerFailsIsToldOnce()
{
    QFETCH(QString, second);
    QFETCH(Address, kind);
    QFETCH(int, messages);

    NoBrowser noBrowser;
    ScopedEnvironment wait(kWaitVariable, QByteArray::number(TestBound::pastTheBoundMs()));
    FakeOpener opener(3, FakeOpener::Ends::WhenLetGo);
    QVERIFY(opener.isValid());
    DebugCapture capture;
    BrowserLink::open(m_window->button, QUrl(second), kind);
    BrowserLink::open(m_window->button, QUrl(second), kind);
    if (messages > 1)
        BrowserLink::open(m_window->button, QUrl(kWithPassword), Address::Shown);
    const int links = messages > 1 ? 3 : 2;
    KOV_TRY_COMPARE(opener.waiting(), links);
    for (int link = 0; link < links; ++link)
        QVERIFY(opener.letGo());
    KOV_TRY_COMPARE(DebugCapture::countEndingWith(capture.lines(), kNotOpenedLine), links);
    // Each failure is told, if at all, as it is heard.
    QCOMPARE(m_window->findChildren<QMessageBox *>().size(), messages);
}

void tst_BrowserLink::aWindowGoneBeforeTheOpenerFailsHearsNothing_data()
{
    QTest::addColumn<bool>("destroyed");
    QTest::newRow("window closed") << false;
    QTest::newRow("window destroyed") << true;
}

void tst_BrowserLink::aWindowGoneBeforeTheOpenerFailsHearsNothing()
{
    QFETCH(bool, destroyed);

    NoBrowser noBrowser;
    ScopedEnvironment wait(kWaitVariable, QByteArray::number(TestBound::pastTheBoundMs()));
    FakeOpener opener(3, FakeOpener::Ends::WhenLetGo);
    QVERIFY(opener.isValid());
    DebugCapture capture;
    BrowserLink::open(m_window->button, QUrl(kWithPassword), Address::Shown);
    KOV_TRY_COMPARE(opener.waiting(), 1);
    if (destroyed)
        m_window.reset();
    else
        m_window->close();
    QVERIFY(opener.letGo());
    KOV_TRY_COMPARE(DebugCapture::countEndingWith(capture.lines(), QStringLiteral("\" ended with status 3") + kNotOpenedLine),
                    1);
    for (QWidget *widget : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<QMessageBox *>(widget));
}

void tst_BrowserLink::theClientEndsCleanlyWhileOpenersRunAndLeavesThemRunning_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("its loop quits") << "quits";
    QTest::newRow("without its loop") << "returns";
    QTest::newRow("its window closed first") << "closes its window";
}

// Nothing touches what the end destroys, the client ends with status 0 and prints no secret, and
// the opener still running outlives it.
void tst_BrowserLink::theClientEndsCleanlyWhileOpenersRunAndLeavesThemRunning()
{
    QFETCH(QString, end);

    NoBrowser noBrowser;
    ScopedEnvironment wait(kWaitVariable, QByteArray::number(TestBound::pastTheBoundMs()));
    FakeOpener held(0, FakeOpener::Ends::WhenLetGo);
    FakeOpener failing(3);
    QVERIFY(held.isValid() && failing.isValid());
    QProcess client;
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--child"), QFileInfo(held.program()).path(), QFileInfo(failing.program()).path(), end});
    QVERIFY(TestBound::waitForProcess(client, QStringLiteral("the client")));
    const QString output = QString::fromLocal8Bit(client.readAll());
    QCOMPARE(client.exitStatus(), QProcess::NormalExit);
    QVERIFY2(client.exitCode() == 0, qPrintable(output));
    QVERIFY2(secretsIn(output).isEmpty(), qPrintable(output));
    // The link clicked just before the end reached its opener, which runs on.
    KOV_TRY_COMPARE(held.waiting(), 1);
    QVERIFY(held.letGo());
    KOV_TRY_COMPARE(held.ended(), 1);
    KOV_TRY_COMPARE(failing.started(), 1);
}

KOV_WIDGET_TEST_MAIN_WITH_CHILD(tst_BrowserLink, endWhileOpenersRun)
#include "tst_BrowserLink.moc"
