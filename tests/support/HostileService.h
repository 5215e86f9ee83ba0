#pragma once

#include "FileTestHelpers.h"
#include "HostileCheck.h"
#include "HostileValues.h"
#include "SoapTestServer.h"
#include "TestBound.h"

#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMap>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

// The rows a test runs against a hostile service, and the answers of each: every hostile
// value put into every string of the replies, a reply above the (lowered) cap, and a reply
// trickled out far past the (lowered) deadline.
namespace HostileService {

// Adds the columns "kind" and "value", after the test's own columns.
inline void addColumns()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("value");
}

// One row per hostile answer, named after prefix (which may be empty); leading are the
// values of the test's own columns.
template<typename... Leading>
inline void addRows(const QString &prefix, const Leading &...leading)
{
    const QString head = prefix.isEmpty() ? QString() : prefix + QStringLiteral(", ");
    QVector<QPair<QString, QPair<QString, QString>>> rows;
    for (const auto &value : HostileValues::table())
        rows.append({value.first, {QStringLiteral("hostile"), value.second}});
    rows.append({QStringLiteral("oversized"), {QStringLiteral("oversized"), QString()}});
    rows.append({QStringLiteral("trickled"), {QStringLiteral("trickle"), QString()}});
    for (const auto &row : qAsConst(rows)) {
        QTestData &data = QTest::newRow(qPrintable(head + row.first));
        (data << ... << leading);
        data << row.second.first << row.second.second;
    }
}

// A column "action", then one row per hostile answer for each action named.
inline void addRows(const QStringList &actions)
{
    QTest::addColumn<QString>("action");
    addColumns();
    for (const QString &name : actions)
        addRows(name, name);
}

// Makes method answer as the row says; answer is the reply a well-behaved service gives.
inline void answer(SoapTestServer &server, const QString &method, const QString &answer, const QString &kind,
                   const QString &value)
{
    if (kind == QLatin1String("oversized"))
        server.answerOversized(method, 2 * 1024 * 1024);
    else if (kind == QLatin1String("trickle"))
        server.answerTrickle(method, answer + QString(4000, QLatin1Char(' ')), 50);
    else
        server.answerReturn(method, answer);
    if (kind == QLatin1String("hostile"))
        server.setHostile(value);
}

// A service action of a page: the methods it calls, the reply a well-behaved service gives,
// how a user sets it off and, where the action asks the user, the answers given. The action
// keeps the widgets it makes in owner: they stay shown until they have been checked.
struct Action
{
    QStringList methods;
    QString reply;
    std::function<void(std::vector<std::unique_ptr<QWidget>> &owner)> run;
    std::function<void(DialogAnswerer &answerer)> answers = {};
};

// Runs action with its methods answering as the row says and checks what it left: nothing of
// the service's text shown as markup, no local link opened, no file written outside the test's
// folders, and a trickled answer cut by the lowered deadline.
inline void check(SoapTestServer &server, const Action &action, const QString &kind, const QString &value)
{
    for (const QString &method : action.methods)
        answer(server, method, action.reply, kind, value);
    HostileCheck check;
    if (action.answers)
        action.answers(check.answerer());
    std::vector<std::unique_ptr<QWidget>> owner;
    action.run(owner);
    // A page may call from a timer. A call of the graphical thread waits in a loop below this
    // one, so once its request is seen here it has returned; what its reply left queued runs now.
    KOV_TRY_VERIFY(!server.requests().isEmpty());
    HostileCheck::settle();
    const QStringList findings = check.findings();
    QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QLatin1Char('\n'))));
    // The lowered deadline (1 s) ends a call that does not end by itself: the trickled answer
    // needs over 50 s to arrive whole, and the client cut it. Other rows end by themselves.
    if (kind == QLatin1String("trickle"))
        KOV_TRY_VERIFY(server.cutAnswers() > 0);
}

// check() of the current row of a table made by addRows(actions.keys()).
inline void checkRow(SoapTestServer &server, const QMap<QString, Action> &actions)
{
    QFETCH(QString, action);
    QFETCH(QString, kind);
    QFETCH(QString, value);
    check(server, actions.value(action), kind, value);
}

// A number file with the fewest numbers an upload may hold, in the test's temporary folder.
inline QString smallestUpload()
{
    const QString path = QDir::tempPath() + QStringLiteral("/numbers.txt");
    FileTest::writeText(path, FileTest::lines(FileTest::consecutive(13800000000LL, 1000)));
    return path;
}

// Answers a save dialog with a file of the test's temporary folder, taken as it is typed
// (also when an earlier row left it there).
inline void saveInTheTestFolder(DialogAnswerer &answerer)
{
    answerer.handle([](QWidget *widget) {
        widget->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QDir::tempPath() + "/result.zip");
        static_cast<QDialog *>(widget)->done(QDialog::Accepted);
    });
}

} // namespace HostileService
