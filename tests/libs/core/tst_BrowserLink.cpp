#include <core/widgets/BrowserLink.h>

#include <BrowserStandIn.h>
#include <DebugCapture.h>
#include <DialogAnswerer.h>
#include <NoBrowser.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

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

} // namespace

Q_DECLARE_METATYPE(BrowserLink::Address)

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

private:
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
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
    DialogAnswerer answerer;
    QVERIFY(BrowserLink::open(m_window->button, QUrl(kSigned), Address::Hidden));
    QCOMPARE(m_browser.opened, QList<QUrl>{QUrl(kSigned)});
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(answerer.answered(), 0);
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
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
    QVERIFY(NoBrowser::holds());
    QVERIFY(!BrowserLink::open(m_window->button, QUrl(address), shown));
    // Not waited for: open() is back before the message is answered, and the message takes the
    // focus, on its button (waited for before it is answered: its window is activated after it
    // shows, later the longer its address).
    const QPointer<QMessageBox> box = m_window->findChild<QMessageBox *>();
    QVERIFY(box);
    KOV_TRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(box->button(QMessageBox::Ok)));
    DialogAnswerer answerer;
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
    answerer.pressButton(QDialogButtonBox::Ok, QStringLiteral("no-browser-")
                                                   + QString::fromLatin1(QTest::currentDataTag()).remove(QLatin1Char(','))
                                                         .replace(QLatin1Char(' '), QLatin1Char('-')));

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
    DialogAnswerer answerer;
    QVERIFY(!BrowserLink::open(m_window->button, QUrl(address), Address::Shown));
    QVERIFY(m_browser.opened.isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(!m_window->findChild<QMessageBox *>());
    for (const char *scheme : {"http", "https", "file", "javascript"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
}

void tst_BrowserLink::noSecretOfAnAddressReachesTheOutput()
{
    NoBrowser noBrowser;
    QVERIFY(NoBrowser::holds());
    DialogAnswerer answerer;
    DebugCapture capture;
    // The platform names a shown address where it finds no browser: the output is caught.
    QVERIFY(!BrowserLink::open(m_window->button, QUrl(QStringLiteral("http://ads.example/shown")), Address::Shown));
    KOV_TRY_COMPARE(answerer.answered(), 1);
    QVERIFY(!BrowserLink::open(m_window->button, QUrl(kSigned), Address::Hidden));
    KOV_TRY_COMPARE(answerer.answered(), 2);
    // A shown address's password is left out of the message: of the output too.
    QVERIFY(!BrowserLink::open(m_window->button, QUrl(QStringLiteral("http://user:pass-word@ads.example/")),
                               Address::Shown));
    KOV_TRY_COMPARE(answerer.answered(), 3);
    qWarning("after the hidden address");
    const QString output = capture.text();
    QVERIFY2(output.contains(QStringLiteral("ads.example/shown")), qPrintable(output));
    QVERIFY2(!output.contains(QStringLiteral("acc.example")) && !output.contains(QStringLiteral("0123456789abcdef")),
             qPrintable(output));
    QVERIFY2(!output.contains(QStringLiteral("pass-word")), qPrintable(output));
    // The output's handler is back once the address is handed on.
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
    QVERIFY(NoBrowser::holds());
    const QString address = QStringLiteral("http://ads.example/a?x=1&y=2");
    QVERIFY(!BrowserLink::open(m_window->button, QUrl(address), Address::Shown));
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
    QVERIFY(NoBrowser::holds());
    QVERIFY(!BrowserLink::open(m_window->button, QUrl(QStringLiteral("http://ads.example/")), Address::Shown));
    const QPointer<QMessageBox> box = m_window->findChild<QMessageBox *>();
    QVERIFY(box);
    KOV_TRY_VERIFY(box->isVisible());
    m_window.reset();
    QVERIFY(!box);
}

KOV_WIDGET_TEST_MAIN(tst_BrowserLink)
#include "tst_BrowserLink.moc"
