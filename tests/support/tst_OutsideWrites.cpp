/*
 * Tests OutsideWrites against files written at chosen places. Each data row writes one file
 * relative to the object's home folder and checks whether changes() names it.
 * homeIsFreshAndPutBack checks that HOME points at an empty folder while the object lives and is
 * restored once it is gone.
 */
#include "OutsideWrites.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtTest>

// The check of files written outside a test's own folders: what it counts and what it leaves
// to the client.
class tst_OutsideWrites : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void writesAreFoundWhereTheyMatter_data();
    void writesAreFoundWhereTheyMatter();
    void homeIsFreshAndPutBack();

private:
    static bool write(const QString &path)
    {
        // Creates the parent folders first, since rows such as autostart name folders that a fresh
        // home lacks.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    }
};

void tst_OutsideWrites::initTestCase()
{
    // The rows climb to tmp, bin and Data, which only line up with ctest's run folder; elsewhere
    // they would point at unrelated places.
    if (!QDir::tempPath().endsWith(QLatin1String("/tmp"))
        || QDir(QCoreApplication::applicationDirPath()).dirName() != QLatin1String("bin"))
        QSKIP("Runs in the run folder ctest makes.");
}

void tst_OutsideWrites::writesAreFoundWhereTheyMatter_data()
{
    // Relative to the home folder; counted or the client's own.
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("counted");
    QTest::newRow("home") << ".profile" << true;
    QTest::newRow("autostart") << ".config/autostart/x.desktop" << true;
    QTest::newRow("climbed into the run folder") << "../../.config/autostart/x.desktop" << true;
    QTest::newRow("program folder") << "../../bin/x" << true;
    QTest::newRow("beside the run folder") << "../../../x-outside-writes" << true;
    QTest::newRow("data folder") << "../../Data/u/cache/x" << false;
    QTest::newRow("temporary folder") << "../../tmp/x" << false;
    QTest::newRow("file dialog state") << ".config/QtProject.conf" << false;
}

void tst_OutsideWrites::writesAreFoundWhereTheyMatter()
{
    QFETCH(QString, path);
    QFETCH(bool, counted);
    OutsideWrites writes;
    // cleanPath resolves the .. steps, so target has the absolute form the expected "created"
    // entry is compared in.
    const QString target = QDir::cleanPath(writes.home() + QLatin1Char('/') + path);
    QVERIFY(write(target));
    const QStringList changes = writes.changes();
    // Removed only after changes() has been taken, so the listing still sees it and nothing stays
    // behind.
    QFile::remove(target);
    QCOMPARE(changes.contains(QStringLiteral("created ") + target), counted);
    // A file the client owns must leave the list empty, not just leave out its own entry.
    if (!counted)
        QCOMPARE(changes, QStringList());
}

void tst_OutsideWrites::homeIsFreshAndPutBack()
{
    const QByteArray home = qgetenv("HOME");
    {
        OutsideWrites writes;
        QCOMPARE(QDir::homePath(), writes.home());
        QCOMPARE(QDir(writes.home()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        QVERIFY(write(writes.home() + QStringLiteral("/.profile")));
        QCOMPARE(writes.changes(), QStringList{QStringLiteral("created ") + writes.home() + QStringLiteral("/.profile")});
    }
    QCOMPARE(qgetenv("HOME"), home);
}

QTEST_GUILESS_MAIN(tst_OutsideWrites)
#include "tst_OutsideWrites.moc"
