#include <shared/common/BatchFolder.h>

#include <database/TempFolder.h>

#include <QDir>
#include <QFileInfo>
#include <QtTest>

class tst_BatchFolder : public QObject
{
    Q_OBJECT

private slots:
    void eachBatchHasAFolderOfItsOwn();
    void fileNames_data();
    void fileNames();
};

void tst_BatchFolder::eachBatchHasAFolderOfItsOwn()
{
    const BatchFolder first;
    const BatchFolder second;
    QVERIFY(!first.path().isEmpty());
    QVERIFY(first.path() != second.path());
    QVERIFY(QFileInfo(first.path()).isDir());
    QCOMPARE(QFileInfo(first.path()).absolutePath(), QFileInfo(TempFolder::path()).absoluteFilePath());
}

void tst_BatchFolder::fileNames_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("outside");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "S1" << "r.zip" << "S1_r.zip";
    QTest::newRow("Chinese") << "S1" << "结果.zip" << "S1_结果.zip";
    QTest::newRow("path") << "S1" << "../../x" << "S1_x";
    QTest::newRow("Windows path") << "S1" << "C:\\a\\r.zip" << "S1_r.zip";
    QTest::newRow("empty") << "S1" << "" << "S1.zip";
    QTest::newRow("dot") << "S1" << "." << "S1.zip";
    QTest::newRow("dots") << "S1" << ".." << "S1.zip";
    QTest::newRow("ends in a slash") << "S1" << "a/" << "S1.zip";
    QTest::newRow("key with a slash") << "S/1" << "r.zip" << "";
    QTest::newRow("key dots") << ".." << "r.zip" << "";
}

void tst_BatchFolder::fileNames()
{
    QFETCH(QString, key);
    QFETCH(QString, outside);
    QFETCH(QString, name);
    QCOMPARE(BatchFolder::fileName(key, outside, ".zip"), name);
}

QTEST_GUILESS_MAIN(tst_BatchFolder)
#include "tst_BatchFolder.moc"
