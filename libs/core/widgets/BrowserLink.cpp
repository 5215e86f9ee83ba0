#include "BrowserLink.h"

#include <base/WebAddress.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPointer>
#include <QTextEdit>
#include <QUrl>

namespace {

// The thread whose lines are held back while it hands a secret address on.
thread_local bool t_quiet = false;
QtMessageHandler s_passedOn = nullptr;

void dropQuietLines(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (!t_quiet)
        s_passedOn(type, context, text);
}

// Qt's platform services warn with the whole address when they find no browser ("Unable to
// detect a web browser to launch ..."): a signed address's key would reach the session's log.
// While such an address is handed on, this thread's lines are dropped; other threads' go on to
// the handler before.
bool openQuietly(const QUrl &url)
{
    s_passedOn = qInstallMessageHandler(dropQuietLines);
    t_quiet = true;
    const bool opened = QDesktopServices::openUrl(url);
    t_quiet = false;
    qInstallMessageHandler(s_passedOn);
    return opened;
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

} // namespace

bool BrowserLink::open(QWidget *from, const QUrl &url, Address address)
{
    if (!WebAddress::isWeb(url))
        return false;
    // A password in a shown address is as secret: the message leaves it out, and the platform's
    // warning goes with it.
    const bool quiet = address == Address::Hidden || !url.password().isEmpty();
    if (quiet ? openQuietly(url) : QDesktopServices::openUrl(url))
        return true;
    QString shown;
    // Not waited for: a link's click may be told from deep inside its view's own handling (a web
    // page's), which must not run an event loop of its own; the box goes with its window.
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("提示"), notOpenedText(url, address, &shown),
                                QMessageBox::Ok, from);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    const QPointer<QWidget> window = from ? from->window() : nullptr;
    QObject::connect(box, &QDialog::finished, box, [window] {
        // A window manager hands the activation back to the window when its message closes;
        // where none does, the hidden message would keep it: the window takes it back, and with
        // it its focus where it was.
        const QWidget *active = QApplication::activeWindow();
        if (window && window->isVisible() && (!active || !active->isVisible()))
            window->activateWindow();
    });
    box->open();
    if (!shown.isEmpty())
        showAddress(box, shown);
    return false;
}
