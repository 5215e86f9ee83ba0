/*
 * Tests the process-wide temporary folder helper against the real folder. path() must give one
 * stable directory under the system temporary path, owned by the effective user and readable by no
 * one else. contains() must accept only existing files that really sit inside that folder.
 * isPlainName() must accept only single path components. Files the tests make carry the process id
 * in their names and are removed at the end.
 */
#include <database/TempFolder.h>

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

class tst_TempFolder : public QObject
{
    Q_OBJECT

private slots:
    void folderIsPrivate();
    void contains();
    void plainNames_data();
    void plainNames();
};

void tst_TempFolder::folderIsPrivate()
{
    const QString path = TempFolder::path();
    QVERIFY(!path.isEmpty());
    // The second call must return the same string, so the folder is chosen once per process and
    // not per call.
    QVERIFY(path.startsWith(QDir::tempPath() + "/halvane-"));
    QCOMPARE(TempFolder::path(), path);

    struct stat info;
    // lstat does not follow a symbolic link, so a link placed at the folder's path fails the
    // S_ISDIR check.
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &info), 0);
    QVERIFY(S_ISDIR(info.st_mode));
    QCOMPARE(info.st_uid, ::geteuid());
    // Only the permission bits are compared: 0700 grants group and others nothing.
    QCOMPARE(info.st_mode & 0777, mode_t(0700));
}

void tst_TempFolder::contains()
{
    const QString folder = TempFolder::path();
    // The process id in the name keeps parallel runs of this test from writing the same file.
    const QString inside = QStringLiteral("%1/tst_TempFolder_%2.txt")
                               .arg(folder)
                               .arg(QCoreApplication::applicationPid());
    QFile file(inside);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    // A file outside the folder and a link to it from inside, so the check on the link has to go
    // by where the link resolves.
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    const QString elsewhere = outside.filePath("file.txt");
    QVERIFY(QFile(elsewhere).open(QIODevice::WriteOnly));
    const QString link = inside + ".link";
    QFile::remove(link);
    QVERIFY(QFile::link(elsewhere, link));

    QVERIFY(TempFolder::contains(inside));
    // The same file reached through a "/./" segment must still count as inside.
    QVERIFY(TempFolder::contains(folder + "/./" + QFileInfo(inside).fileName()));
    // The folder itself is not inside itself.
    QVERIFY(!TempFolder::contains(folder));
    QVERIFY(!TempFolder::contains(elsewhere));
    // The link lies in the folder but resolves outside it, so it is rejected.
    QVERIFY(!TempFolder::contains(link));
    // A name inside the folder that does not exist is rejected.
    QVERIFY(!TempFolder::contains(folder + "/missing.txt"));
    QVERIFY(!TempFolder::contains(QString()));

    QFile::remove(link);
    QFile::remove(inside);
}

void tst_TempFolder::plainNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");
    QTest::newRow("id") << QStringLiteral("1001") << true;
    QTest::newRow("module") << QStringLiteral("bzjc") << true;
    // Dots are refused only when they make up the whole name.
    QTest::newRow("dots inside") << QStringLiteral("a..b.c") << true;
    QTest::newRow("chinese") << QStringLiteral("号码") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("dot") << QStringLiteral(".") << false;
    QTest::newRow("dot dot") << QStringLiteral("..") << false;
    QTest::newRow("climbing") << QStringLiteral("../x") << false;
    QTest::newRow("slash") << QStringLiteral("a/b") << false;
    QTest::newRow("absolute") << QStringLiteral("/tmp") << false;
    QTest::newRow("backslash") << QStringLiteral("a\\b") << false;
    // The explicit length keeps the NUL and the "b" after it; without it the string would end at
    // the NUL.
    QTest::newRow("nul") << QString::fromLatin1("a\0b", 3) << false;
    QTest::newRow("newline") << QStringLiteral("a\nb") << false;
    QTest::newRow("delete") << QStringLiteral("a\x7f") << false;
}

void tst_TempFolder::plainNames()
{
    QFETCH(QString, name);
    QFETCH(bool, plain);
    QCOMPARE(TempFolder::isPlainName(name), plain);
}

QTEST_GUILESS_MAIN(tst_TempFolder)
#include "tst_TempFolder.moc"
