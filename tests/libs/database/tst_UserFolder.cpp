/*
 * Checks that UserFolder::makePrivate tightens one data folder. The folder becomes 0700. The user
 * database, the key of remembered passwords, a staged restore, and copies of either set aside with
 * a numeric suffix become 0600. Other names, and files in a subfolder, keep 0644. Each row builds
 * a fresh temporary tree, so every case starts from the same modes.
 */
#include <database/UserFolder.h>

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Returns the permission bits including setuid, setgid and sticky, or -1 when stat fails, so a
// missing path matches no expected mode.
int modeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

} // namespace

class tst_UserFolder : public QObject
{
    Q_OBJECT

private slots:
    void makePrivate_data();
    void makePrivate();
};

void tst_UserFolder::makePrivate_data()
{
    QTest::addColumn<QString>("file"); // made with mode 0644 in a folder of mode 0755
    QTest::addColumn<int>("mode");
    QTest::newRow("user database") << "user.db" << 0600;
    QTest::newRow("key of remembered passwords") << "logon.key" << 0600;
    QTest::newRow("staged restore") << "user.kovbak" << 0600;
    QTest::newRow("set aside by a restore") << "user.20240101120000" << 0600;
    QTest::newRow("staged restore set aside") << "user.kovbak.20240101120000" << 0600;
    QTest::newRow("no copy of the user database") << "users.txt" << 0644;
    QTest::newRow("in a user's own folder") << "u1/user.db" << 0644;
}

// The folder becomes 0700 and the files that hold the user's database or its key 0600.
void tst_UserFolder::makePrivate()
{
    QFETCH(QString, file);
    QFETCH(int, mode);
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("Data"));
    const QString path = folder + QLatin1Char('/') + file;
    // Creating the file's parent makes Data, and for the last row also its u1 subfolder.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile written(path);
    QVERIFY(written.open(QIODevice::WriteOnly));
    written.close();
    // The modes are set explicitly so the result does not depend on the process umask.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);

    UserFolder::makePrivate(folder);
    QCOMPARE(modeOf(folder), 0700);
    QCOMPARE(modeOf(path), mode);
}

QTEST_GUILESS_MAIN(tst_UserFolder)
#include "tst_UserFolder.moc"
