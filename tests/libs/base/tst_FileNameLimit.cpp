/*
 * Asks FileNameLimit::exceededBy about names under a fresh temporary folder that holds an empty
 * subfolder and one empty file. It then checks both the verdict and that the folder's contents are
 * unchanged afterwards.
 */
#include <base/FileNameLimit.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class tst_FileNameLimit : public QObject
{
    Q_OBJECT

private slots:
    // The file system's answer, whether or not the file is there; nothing is made.
    void theFileSystemSaysWhichNamesAreTooLong_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("tooLong");

        const QString chinese85(85, QChar(0x53F7)); // 255 bytes
        QTest::newRow("255 bytes of Chinese") << chinese85 << false;
        // ".bak" adds 4 bytes, making 259 in the last name, which is past the 255-byte limit for a
        // single name.
        QTest::newRow("255 bytes of Chinese and an extension") << chinese85 + QStringLiteral(".bak") << true;
        QTest::newRow("255 bytes of ASCII") << QString(255, QLatin1Char('a')) << false;
        QTest::newRow("256 bytes of ASCII") << QString(256, QLatin1Char('a')) << true;
        QTest::newRow("a file that is there") << "there.txt" << false;
        QTest::newRow("a name too long in a folder that is there") << QStringLiteral("folder/") + chinese85 + ".txt" << true;
        // The missing folder is what the look-up meets first.
        QTest::newRow("a name too long in a missing folder") << QStringLiteral("none/") + chinese85 + ".txt" << false;
        // Each name short, the whole past PATH_MAX (4,096 bytes).
        QTest::newRow("a path past PATH_MAX") << QStringLiteral("folder/../").repeated(410) + QStringLiteral("there.txt") << true;
        // Repeating the ten bytes "folder/../" 300 times and adding "there.txt" makes 3,009 bytes,
        // which leaves room for the temporary folder's path under PATH_MAX; the row above repeats
        // them 410 times, for 4,109 bytes.
        QTest::newRow("a path just within PATH_MAX") << QStringLiteral("folder/../").repeated(300) + QStringLiteral("there.txt") << false;
    }

    void theFileSystemSaysWhichNamesAreTooLong()
    {
        QFETCH(QString, name);
        QFETCH(bool, tooLong);

        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        QFile there(dir.filePath(QStringLiteral("there.txt")));
        QVERIFY(there.open(QIODevice::WriteOnly));
        there.close();
        // dir.filePath puts the temporary folder in front of each row's name, so every name is
        // checked inside that folder.
        QCOMPARE(FileNameLimit::exceededBy(dir.filePath(name)), tooLong);
        // Only folder and there.txt remain and folder stays empty, so the check created nothing
        // for any row.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("folder"), QStringLiteral("there.txt")}));
        QCOMPARE(QDir(dir.filePath(QStringLiteral("folder"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    }
};

QTEST_GUILESS_MAIN(tst_FileNameLimit)

#include "tst_FileNameLimit.moc"
