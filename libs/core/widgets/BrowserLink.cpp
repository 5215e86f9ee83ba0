#include "BrowserLink.h"

#include "LinkOpener_p.h"

#include <base/DebugLine.h>
#include <base/WebAddress.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTextEdit>
#include <QUrl>
#include <QWindow>

#include <memory>

namespace {

QPointer<QObject> &standIn()
{
    static QPointer<QObject> receiver;
    return receiver;
}

const char kNotOpened[] = "无法打开浏览器，请设置系统的默认浏览器后重试";

// The message of an address the browser did not take, and the address it shows (none when
// it may not).
QString notOpenedText(const QUrl &url, BrowserLink::Address address, QString *shown)
{
    const QString notOpened = QString::fromUtf8(kNotOpened);
    if (address == BrowserLink::Address::Hidden)
        return notOpened + QStringLiteral("。\n该地址可能带有您的登录信息，不予显示。");
    // As the browser would take it: every character it could misread encoded, and no password.
    const QString encoded = url.toString(QUrl::FullyEncoded | QUrl::RemovePassword);
    if (encoded.size() > BrowserLink::kShownChars)
        return notOpened + QStringLiteral("。\n该地址太长，无法显示。");
    *shown = encoded;
    return notOpened + QStringLiteral("，或将下面的地址复制到浏览器中打开：");
}

// The address goes into the box's text field, open from the start: it wraps anywhere and
// scrolls, where the message's own line would run off the box with an address of no spaces.
// QMessageBox keeps the field out of the Tab chain and copies nothing by keys on this platform:
// the field takes the focus, so that Tab reaches it and Ctrl+A and Ctrl+C copy the address.
void showAddress(QMessageBox *box, const QString &address)
{
    box->setDetailedText(address);
    for (QAbstractButton *button : box->buttons()) {
        if (box->buttonRole(button) == QMessageBox::ActionRole)
            button->click();
    }
    if (auto *field = box->findChild<QTextEdit *>())
        field->setFocusPolicy(Qt::StrongFocus);
}

// The property of a message that names the address it tells of.
const char kToldAddress[] = "kovToldAddress";

// Whether the window of from shows a message about url already: a link clicked twice before its
// opener failed (a double click) is told once.
bool toldOn(const QWidget *from, const QUrl &url)
{
    if (!from)
        return false;
    const QList<QMessageBox *> boxes = from->window()->findChildren<QMessageBox *>();
    for (const QMessageBox *box : boxes) {
        if (box->isVisible() && box->property(kToldAddress).toUrl() == url)
            return true;
    }
    return false;
}

// The message of an address not opened, on the window of the widget that asked.
void tell(QWidget *from, const QUrl &url, BrowserLink::Address address)
{
    if (toldOn(from, url))
        return;
    QString shown;
    // Not waited for: a link's click may be told from deep inside its view's own handling (a web
    // page's), which must not run an event loop of its own; the box goes with its window.
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("提示"), notOpenedText(url, address, &shown),
                                QMessageBox::Ok, from);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setProperty(kToldAddress, url);
    const QPointer<QWidget> window = from ? from->window() : nullptr;
    QObject::connect(box, &QDialog::finished, box, [window] {
        // A window manager hands the activation back to the window when its message closes;
        // where none does, the hidden message would keep it: the window takes it back, and with
        // it its focus where it was.
        const QWidget *active = QApplication::activeWindow();
        if (window && window->isVisible() && (!active || !active->isVisible()))
            window->activateWindow();
    });
    if (window) {
        // A message closed before the window system has shown it is still activated once it is
        // shown there, as its opening asked, and holds the activation hidden until it is gone.
        // Meanwhile the window counts as active (the message is its own), so that asking for the
        // activation does nothing: the window asks once the message is gone, leaving none active.
        const auto holdsIt = std::make_shared<bool>(false);
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, box, [box, holdsIt] {
            *holdsIt = !box->isVisible() && QApplication::activeWindow() == box;
        });
        QObject::connect(
            box, &QObject::destroyed, window,
            [window, holdsIt] {
                if (*holdsIt && window->isVisible() && !QApplication::activeWindow())
                    window->activateWindow();
            },
            Qt::QueuedConnection);
    }
    box->open();
    if (!shown.isEmpty())
        showAddress(box, shown);
}

} // namespace

void BrowserLink::open(QWidget *from, const QUrl &url, Address address)
{
    if (!WebAddress::isWeb(url))
        return;
    if (QObject *receiver = standIn()) {
        QMetaObject::invokeMethod(receiver, "open", Qt::DirectConnection, Q_ARG(QUrl, url));
        return;
    }
    const QStringList opener = LinkOpener::find();
    if (opener.isEmpty()) {
        DebugLine::write(QStringLiteral("BrowserLink: no opener found: the address is not opened"));
        tell(from, url, address);
        return;
    }
    auto *process = new LinkOpener(opener);
    const QPointer<QWidget> asking(from);
    QObject::connect(process, &LinkOpener::failed, process, [asking, url, address] {
        // Told on the window that asked while it is there; a window closed meanwhile hears no
        // more of it.
        if (asking && asking->window()->isVisible())
            tell(asking, url, address);
    });
    process->open(url);
}

void BrowserLink::setStandIn(QObject *standIn)
{
    ::standIn() = standIn;
}
