#pragma once

#include "DialogAnswerer.h"
#include "HttpTestServer.h"
#include "LifetimeProbe.h"
#include "SoapTestServer.h"

#include <QList>
#include <QPushButton>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <memory>

// A page's widget ended, deleted or signed off, while one of its blocking calls waits on a
// stalled SOAP test server, with the checks every module's lifetime test makes: no crash, the
// end aborts the call (no deadline or watchdog ends it: LifetimeProbe), nothing more is sent,
// opened, loaded or asked, and no thread is left running.
namespace WidgetLifetime {

// A widget and one of its calls: the method it waits on, how the widget is made ready, how
// a user (or its page) sets the call off, and how the widget is signed off (none: it is only
// deleted).
struct Action
{
    QString method;
    std::function<std::unique_ptr<QWidget>()> make;
    std::function<void(QWidget &)> run;
    std::function<void(QWidget &)> signOff;
    // The dialogs setting the call off asks (a save dialog): queued on the answerer; returns
    // how many. None else may show.
    std::function<int(DialogAnswerer &)> answers;
};

// A click on the widget's button of that object name.
inline std::function<void(QWidget &)> click(const char *name)
{
    return [name](QWidget &widget) {
        QTest::mouseClick(widget.findChild<QPushButton *>(QLatin1String(name)), Qt::LeftButton);
    };
}

// Hands the widget (a Widget) the account; an empty one signs it off.
template<typename Widget>
std::function<void(QWidget &)> setAccount(const QMap<QString, QString> &account)
{
    return [account](QWidget &widget) { static_cast<Widget &>(widget).setAccountInfo(account); };
}

// The rows of a test of these actions: each action ended by deleting and, where the widget
// can be signed off, by signing off (columns "action" and "deleted").
inline void addRows(const QMap<QString, Action> &actions)
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("deleted");
    for (auto action = actions.cbegin(); action != actions.cend(); ++action) {
        QTest::newRow(qPrintable(action.key() + QStringLiteral(", deleted"))) << action.key() << true;
        if (action->signOff)
            QTest::newRow(qPrintable(action.key() + QStringLiteral(", signed off"))) << action.key() << false;
    }
}

inline bool arrived(const SoapTestServer &server, const QString &method)
{
    for (const SoapTestServer::Request &request : server.requests()) {
        if (request.method == method)
            return true;
    }
    return false;
}

// opened: the addresses handed to the desktop so far; pages: the server of the web pages,
// where no account page ("/account") may be asked for after the end.
inline void endDuringTheCall(SoapTestServer &server, const Action &action, bool deleted,
                             const QList<QUrl> &opened, const HttpTestServer *pages = nullptr)
{
    const int threads = LifetimeProbe::threadCount();
    const int openedBefore = opened.size();
    std::unique_ptr<QWidget> widget = action.make();
    widget->show();
    QTest::qWait(50);
    server.answerStall(action.method);
    int pagesAtEnd = 0;

    DialogAnswerer answerer;
    const int dialogs = action.answers ? action.answers(answerer) : 0;
    const LifetimeProbe::Outcome outcome = LifetimeProbe::run(
        [&] { action.run(*widget); }, [&] { return arrived(server, action.method); },
        [&] {
            pagesAtEnd = pages ? pages->requests().size() : 0;
            if (deleted)
                widget.reset();
            else
                action.signOff(*widget);
        },
        [&] { return server.requests().size(); });

    QVERIFY(outcome.stalled);
    QVERIFY(outcome.returned);
    QVERIFY2(outcome.faultsDuringAction == 0 && outcome.faultsAfterAction == 0, qPrintable(outcome.fault()));
    QStringList after;
    for (int i = outcome.requestsAtAction; i < server.requests().size(); ++i)
        after << server.requests().at(i).method;
    QVERIFY2(outcome.requestsAfter == outcome.requestsAtAction, qPrintable(after.join(QLatin1Char(' '))));
    QVERIFY2(opened.size() == openedBefore, qPrintable(opened.value(openedBefore).toString()));
    if (pages) {
        const QString loaded = pages->requests().mid(pagesAtEnd).join(QLatin1Char(' '));
        QVERIFY2(!loaded.contains(QLatin1String("/account")), qPrintable(loaded));
    }
    QVERIFY2(answerer.answered() == dialogs, qPrintable(answerer.seenTexts().join(QLatin1Char('|'))));
    widget.reset();
    QVERIFY(LifetimeProbe::waitForThreads(threads));
}

} // namespace WidgetLifetime
