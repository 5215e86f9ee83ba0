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
};

void tst_TempFolder::folderIsPrivate()
{
    const QString path = TempFolder::path();
    QVERIFY(!path.isEmpty());
    QVERIFY(path.startsWith(QDir::tempPath() + "/halvane-"));
    QCOMPARE(TempFolder::path(), path);

    struct stat info;
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &info), 0);
    QVERIFY(S_ISDIR(info.st_mode));
    QCOMPARE(info.st_uid, ::geteuid());
    QCOMPARE(info.st_mode & 0777, mode_t(0700));
}

void tst_TempFolder::contains()
{
    const QString folder = TempFolder::path();
    const QString inside = QStringLiteral("%1/tst_TempFolder_%2.txt")
                               .arg(folder)
                               .arg(QCoreApplication::applicationPid());
    QFile file(inside);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    const QString elsewhere = outside.filePath("file.txt");
    QVERIFY(QFile(elsewhere).open(QIODevice::WriteOnly));
    const QString link = inside + ".link";
    QFile::remove(link);
    QVERIFY(QFile::link(elsewhere, link));

    QVERIFY(TempFolder::contains(inside));
    QVERIFY(TempFolder::contains(folder + "/./" + QFileInfo(inside).fileName()));
    QVERIFY(!TempFolder::contains(folder));
    QVERIFY(!TempFolder::contains(elsewhere));
    QVERIFY(!TempFolder::contains(link));
    QVERIFY(!TempFolder::contains(folder + "/missing.txt"));
    QVERIFY(!TempFolder::contains(QString()));

    QFile::remove(link);
    QFile::remove(inside);
}

QTEST_GUILESS_MAIN(tst_TempFolder)
#include "tst_TempFolder.moc"
