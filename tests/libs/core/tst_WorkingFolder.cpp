#include "FileTestHelpers.h"
#include "RefusedNameCalls.h"

#include <core/engine/WorkingFolder_p.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>
#include <optional>

#include <sys/time.h>

using namespace FileTest;

class tst_WorkingFolder : public QObject
{
    Q_OBJECT

private slots:
    void replacedFileThatCannotReturnStays_data();
    void replacedFileThatCannotReturnStays();
};

void tst_WorkingFolder::replacedFileThatCannotReturnStays_data()
{
    QTest::addColumn<bool>("refused");
    // The kept file is a second name of the user's file, or (links refused) its only one.
    QTest::newRow("hard links") << false;
    QTest::newRow("no links") << true;
}

void tst_WorkingFolder::replacedFileThatCannotReturnStays()
{
    QFETCH(bool, refused);

    // A publication replaced the user's file, then another program made a folder of its name:
    // undo() cannot put the file back, so neither the working folder's end nor a later
    // clearing of abandoned folders removes it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString mine = dir.filePath(QStringLiteral("a.txt"));
    writeText(mine, "the user's");
    std::optional<RefusedNameCalls> refusing;
    if (refused)
        refusing.emplace();
    {
        WorkingFolder work(dir.path());
        const QString part = work.newFile();
        writeText(part, "new");
        QVERIFY(work.publish(part, mine));
        QCOMPARE(content(mine), QByteArray("new"));
        QVERIFY(QFile::remove(mine));
        QVERIFY(QDir().mkdir(mine));
        work.undo();
    }
    refusing.reset();

    const QDir folder(dir.path());
    const QStringList working = folder.entryList({QStringLiteral(".kovwork-*")},
                                                 QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(working.size(), 1);
    const QString path = folder.filePath(working.first());
    const timeval old[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
    QCOMPARE(::utimes(QFile::encodeName(path).constData(), old), 0);
    WorkingFolder::clearAbandoned(dir.path());

    const QStringList kept = QDir(path).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(kept.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.kept$")).match(kept.first()).hasMatch(),
             qPrintable(kept.first()));
    QCOMPARE(content(QDir(path).filePath(kept.first())), QByteArray("the user's"));
}

QTEST_GUILESS_MAIN(tst_WorkingFolder)

#include "tst_WorkingFolder.moc"
