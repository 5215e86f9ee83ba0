/*
 * Checks BatchFolder, which creates a separate directory under TempFolder::path() for each
 * instance and builds file names inside it. Lifetime decides whether the directory and its files
 * outlive the object. fileName joins a key and the last component of an outside name with "_". It
 * falls back to the key plus the extension when that component is empty, "." or "..", and returns
 * an empty string when the key holds a separator or is "..". filePath puts that name under the
 * folder path.
 */
#include <shared/common/BatchFolder.h>

#include <database/TempFolder.h>

#include <HostileBodies.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

Q_DECLARE_METATYPE(BatchFolder::Lifetime)

class tst_BatchFolder : public QObject
{
    Q_OBJECT

private slots:
    void eachBatchHasAFolderOfItsOwn();
    void folderStaysOrGoesWithItsFiles_data();
    void folderStaysOrGoesWithItsFiles();
    void fileNames_data();
    void fileNames();
    void filePathLiesInTheFolder();
};

void tst_BatchFolder::eachBatchHasAFolderOfItsOwn()
{
    const BatchFolder first;
    const BatchFolder second;
    QVERIFY(!first.path().isEmpty());
    QVERIFY(first.path() != second.path());
    QVERIFY(QFileInfo(first.path()).isDir());
    // absolutePath gives the parent directory, so each folder sits directly in the temp folder and
    // not deeper.
    QCOMPARE(QFileInfo(first.path()).absolutePath(), QFileInfo(TempFolder::path()).absoluteFilePath());
}

void tst_BatchFolder::folderStaysOrGoesWithItsFiles_data()
{
    QTest::addColumn<BatchFolder::Lifetime>("lifetime");
    QTest::addColumn<bool>("stays");
    QTest::newRow("kept") << BatchFolder::Kept << true;
    QTest::newRow("removed") << BatchFolder::Removed << false;
}

void tst_BatchFolder::folderStaysOrGoesWithItsFiles()
{
    QFETCH(BatchFolder::Lifetime, lifetime);
    QFETCH(bool, stays);
    QString path;
    {
        const BatchFolder folder(lifetime);
        path = folder.path();
        QVERIFY(!path.isEmpty());
        QFile file(folder.filePath("S1", "r.zip", ".zip"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("result");
    }
    QCOMPARE(QFileInfo::exists(path + "/S1_r.zip"), stays);
    QCOMPARE(QFileInfo(path).isDir(), stays);
    // This removes a kept folder so the run leaves nothing behind; for a removed one the path is
    // already gone.
    QDir(path).removeRecursively();
}

void tst_BatchFolder::fileNames_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("outside");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "S1" << "r.zip" << "S1_r.zip";
    QTest::newRow("Chinese") << "S1" << "结果.zip" << "S1_结果.zip";
    // Only the last component survives, so "../../x" gives "x", and the next row shows that
    // backslashes count as separators too.
    QTest::newRow("path") << "S1" << "../../x" << "S1_x";
    QTest::newRow("Windows path") << "S1" << "C:\\a\\r.zip" << "S1_r.zip";
    // An empty last component, as with "", ".", "..", or a trailing slash, drops the "_" and uses
    // the key with the given extension.
    QTest::newRow("empty") << "S1" << "" << "S1.zip";
    QTest::newRow("dot") << "S1" << "." << "S1.zip";
    QTest::newRow("dots") << "S1" << ".." << "S1.zip";
    QTest::newRow("ends in a slash") << "S1" << "a/" << "S1.zip";
    // An unusable key yields an empty name instead of a cleaned one.
    QTest::newRow("key with a slash") << "S/1" << "r.zip" << "";
    QTest::newRow("key dots") << ".." << "r.zip" << "";
    // Names of a few megabytes are read in one pass.
    const QString separators = QString::fromLatin1(HostileBodies::text(HostileBodies::ManySeparators, 4000000));
    QTest::newRow("many separators") << "S1" << separators + "r.zip" << "S1_r.zip";
    QTest::newRow("many separators at the end") << "S1" << "r.zip" + separators << "S1.zip";
    const QString word(4000000, 'w');
    QTest::newRow("long word") << "S1" << word << "S1_" + word;
}

void tst_BatchFolder::fileNames()
{
    QFETCH(QString, key);
    QFETCH(QString, outside);
    QFETCH(QString, name);
    QCOMPARE(BatchFolder::fileName(key, outside, ".zip"), name);
}

void tst_BatchFolder::filePathLiesInTheFolder()
{
    const BatchFolder folder(BatchFolder::Removed);
    QCOMPARE(folder.filePath("S1", "../r.zip", ".zip"), folder.path() + "/S1_r.zip");
    QCOMPARE(folder.filePath("S1", "", ".zip"), folder.path() + "/S1.zip");
    // A key with a separator yields an empty path, never a path outside the folder.
    QCOMPARE(folder.filePath("../S1", "r.zip", ".zip"), QString());
}

QTEST_GUILESS_MAIN(tst_BatchFolder)
#include "tst_BatchFolder.moc"
