#pragma once

// The client's database step run as main() runs it, in a child process of the test program:
// a process has one connection. Shared by the launcher's test programs, each of which makes
// prepareDatabasesChild its child (KOV_WIDGET_TEST_MAIN_WITH_CHILD).

#include <launcher/Launcher.h>

#include <database/DatabaseFileCheck.h>

#include <DbTestFixture.h>
#include <DialogAnswerer.h>
#include <SqlTestHelpers.h>
#include <TestBound.h>

#include <QCoreApplication>
#include <QDir>
#include <QMap>
#include <QMessageBox>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTextStream>

// The names of the user's rule sets in the user database of schema, in the order they were
// stored, joined by "|".
inline QString userRules(const QString &schema)
{
    return QStringLiteral("select group_concat(name, '|') from (select name from %1.NUMBER_RULES_USER "
                          "order by rowid)").arg(schema);
}

// Child process: the client's database step in the program folder given, from that folder, as
// main() runs it. Prints the step's result, the user's rule sets as the connection then reads
// them, the box it showed (saved as a screenshot of the state given) and whether the user
// database is whole after it (quick_check); ends as main() would.
inline int prepareDatabasesChild(const QStringList &arguments)
{
    const QString program = arguments.value(0);
    QDir::setCurrent(program);
    DialogAnswerer answerer;
    answerer.setScreenshotLibrary(QStringLiteral("HalvaneApp"));
    QStringList icons;
    answerer.setInspector([&icons](QWidget *dialog) {
        if (auto *box = qobject_cast<QMessageBox *>(dialog))
            icons.append(QString::number(box->icon()));
    });
    answerer.pressButton(QDialogButtonBox::Ok, arguments.value(1));
    const bool passed = Launcher::prepareDatabases(program);
    QTextStream out(stdout);
    out.setCodec("UTF-8");
    out << "result=" << passed << '\n'
        << "rules=" << (passed ? SqlTest::value(userRules(QStringLiteral("user"))).toString() : QString()) << '\n'
        << "icons=" << icons.join(QLatin1Char('|')) << '\n'
        << "titles=" << answerer.seenTitles().join(QLatin1Char('|')) << '\n'
        << "texts=" << answerer.seenTexts().join(QLatin1Char('|')).replace(QLatin1Char('\n'), QLatin1String("\\n"))
        << '\n'
        << "whole=" << DatabaseFileCheck::isWhole(program + QStringLiteral("/../Data/user.db"), DbTestFixture::password())
        << '\n';
    return 0;
}

// Runs the database step in a child process on the program folder given; what it printed, by
// name. state names the screenshot of a box it shows.
inline QMap<QString, QString> prepareDatabasesInChild(const QString &program, const QString &state)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), program, state});
    QMap<QString, QString> printed;
    if (!TestBound::waitForProcess(child, QStringLiteral("the child")) || child.exitStatus() != QProcess::NormalExit
        || child.exitCode() != 0) {
        printed.insert(QStringLiteral("result"), QStringLiteral("<child failed>"));
        return printed;
    }
    for (const QString &line : QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            printed.insert(line.left(equals), line.mid(equals + 1).replace(QLatin1String("\\n"), QLatin1String("\n")));
    }
    return printed;
}

// Runs statement on a database file of the client (SqlTest::fileValue).
inline QString valueIn(const QString &path, const QString &statement)
{
    return SqlTest::fileValue(path, DbTestFixture::password(), statement);
}
