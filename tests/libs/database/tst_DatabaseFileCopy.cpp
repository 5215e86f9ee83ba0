#include "DbTestFixture.h"

#include <database/DatabaseFileCopy.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class tst_DatabaseFileCopy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_fixture = std::make_unique<DbTestFixture>();
        QVERIFY(m_fixture->isOpen());
    }

    void failureLeavesNoCopy_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("the last copy cannot be made") << "taken";
        QTest::newRow("stopped in the last copy") << "stopped";
    }

    // A copy that fails at its last file takes away the copies it made before, and leaves a file
    // it did not make where it stands.
    void failureLeavesNoCopy()
    {
        QFETCH(QString, failure);
        const QStringList files = {m_fixture->programDir() + QStringLiteral("/sys.db"),
                                   m_fixture->programDir() + QStringLiteral("/mseg.db"),
                                   m_fixture->userDir() + QStringLiteral("/user.db")};
        QTemporaryDir folder;
        QStringList targets;
        for (const QString &file : files)
            targets.append(folder.filePath(QFileInfo(file).fileName()));
        if (failure == QLatin1String("taken")) {
            QFile taken(targets.last());
            QVERIFY(taken.open(QIODevice::WriteOnly));
            QCOMPARE(taken.write("not ours"), qint64(8));
        }
        // Stopped once the last copy is begun.
        const auto stopped = [&] { return failure == QLatin1String("stopped") && QFileInfo::exists(targets.last()); };

        const DatabaseFileCopy::Result result = DatabaseFileCopy::copy(files, targets, DbTestFixture::password(), stopped);

        if (failure == QLatin1String("taken")) {
            QCOMPARE(int(result.outcome), int(DatabaseFileCopy::Outcome::NotWritten));
            QCOMPARE(result.file, targets.last());
            QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList(QStringLiteral("user.db")));
            QFile taken(targets.last());
            QVERIFY(taken.open(QIODevice::ReadOnly));
            QCOMPARE(taken.readAll(), QByteArray("not ours"));
        } else {
            QCOMPARE(int(result.outcome), int(DatabaseFileCopy::Outcome::Stopped));
            QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
        }
    }

private:
    std::unique_ptr<DbTestFixture> m_fixture;
};

QTEST_GUILESS_MAIN(tst_DatabaseFileCopy)

#include "tst_DatabaseFileCopy.moc"
