#include "FileTestHelpers.h"

#include <core/engine/PublicationFolders.h>
#include <win/Registry.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace FileTest;

namespace {

// Sets the modification time of path and of everything in it seconds back.
void ageBy(const QString &path, qint64 seconds)
{
    const timespec back{time(nullptr) - seconds, 0};
    const timespec times[2] = {back, back};
    QDirIterator entries(path, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (entries.hasNext())
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(entries.next()).constData(), times, 0), 0);
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

} // namespace

class tst_PublicationFolders : public QObject
{
    Q_OBJECT

private slots:
    void folderStaysNotedUntilItsFilesCameBack_data();
    void folderStaysNotedUntilItsFilesCameBack();
};

void tst_PublicationFolders::folderStaysNotedUntilItsFilesCameBack_data()
{
    QTest::addColumn<QString>("why");

    QTest::newRow("its drive not mounted") << QStringLiteral("away");
    QTest::newRow("its task still running on another machine") << QStringLiteral("elsewhere");
}

void tst_PublicationFolders::folderStaysNotedUntilItsFilesCameBack()
{
    QFETCH(QString, why);

    // A task killed in an earlier run of the client left the user's x.txt kept in its working
    // folder.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString folder = root.filePath(QStringLiteral("drive"));
    const QString working = folder + QStringLiteral("/.kovwork-0000abcd");
    QVERIFY(QDir().mkpath(working + QStringLiteral("/1.kept")));
    writeText(working + QStringLiteral("/1.kept/x.txt"), "the user's");
    if (why == QLatin1String("elsewhere")) {
        writeText(working + QStringLiteral("/journal"), "kovwork-journal 2 another-machine another-boot 1 1\n");
        QCOMPARE(::chmod(QFile::encodeName(working + QStringLiteral("/journal")).constData(), 0600), 0);
    }
    ageBy(working, 120);
    QVERIFY(PublicationFolders::add(working));

    // The client starts while the folder cannot be reached, or its task may still run.
    if (why == QLatin1String("away"))
        QVERIFY(QDir().rename(folder, folder + QStringLiteral(" (away)")));
    QCOMPARE(PublicationFolders::takeBack(), QList<PublicationFolders::Returned>());
    QCOMPARE(content(folder + QStringLiteral("/x.txt")), QByteArray("<missing>"));

    // It starts again once the drive is there, or the task left nothing changed for a day.
    if (why == QLatin1String("away"))
        QVERIFY(QDir().rename(folder + QStringLiteral(" (away)"), folder));
    else
        ageBy(working, 25 * 3600);
    const QString x = folder + QStringLiteral("/x.txt");
    QCOMPARE(PublicationFolders::takeBack(), (QList<PublicationFolders::Returned>{{x, x}}));
    QCOMPARE(content(x), QByteArray("the user's"));
    QCOMPARE(entriesOf(folder), QStringList{QStringLiteral("x.txt")});
    // Forgotten once gone.
    QVERIFY(!content(Registry::filePath()).contains(QFile::encodeName(working)));
}

QTEST_GUILESS_MAIN(tst_PublicationFolders)

#include "tst_PublicationFolders.moc"
