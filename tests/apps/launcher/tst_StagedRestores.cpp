#include <launcher/StagedRestores.h>

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// File name (relative to the program folder) -> content.
using Files = QMap<QString, QByteArray>;

void write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Every file under the installation, by its path relative to the program folder.
Files filesOf(const QString &program)
{
    Files files;
    for (const QString &folder : {program, program + QStringLiteral("/../Data")}) {
        const QString prefix = folder == program ? QString() : QStringLiteral("../Data/");
        for (const QString &name : QDir(folder).entryList(QDir::Files)) {
            QFile file(folder + QLatin1Char('/') + name);
            file.open(QIODevice::ReadOnly);
            files.insert(prefix + name, file.readAll());
        }
    }
    return files;
}

const QDateTime Now(QDate(2024, 3, 5), QTime(9, 8, 7));

// Stands in for the database check: a file passes unless its content starts with "bad".
bool passes(const QString &path, const QString &)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && !file.readAll().startsWith("bad");
}

} // namespace

class tst_StagedRestores : public QObject
{
    Q_OBJECT

private slots:
    void putsStagedFilesInPlace_data();
    void putsStagedFilesInPlace();
    void failedReplacementBringsTheOldFileBack();
};

void tst_StagedRestores::putsStagedFilesInPlace_data()
{
    QTest::addColumn<Files>("before");
    QTest::addColumn<Files>("after");

    const Files live = {{"sys.db", "S"}, {"mseg.db", "M"}, {"../Data/user.db", "U"}};
    Files segment = live;
    segment.insert("mseg.kovbak", "M2");
    QTest::newRow("segment only")
        << segment << Files{{"sys.db", "S"}, {"mseg.db", "M2"}, {"mseg.20240305090807", "M"}, {"../Data/user.db", "U"}};

    QTest::newRow("user without a live file")
        << Files{{"sys.db", "S"}, {"mseg.db", "M"}, {"../Data/user.kovbak", "U2"}}
        << Files{{"sys.db", "S"}, {"mseg.db", "M"}, {"../Data/user.db", "U2"}};

    Files all = live;
    all.insert("sys.kovbak", "S2");
    all.insert("mseg.kovbak", "M2");
    all.insert("../Data/user.kovbak", "U2");
    QTest::newRow("all three")
        << all << Files{{"sys.db", "S2"}, {"sys.20240305090807", "S"}, {"mseg.db", "M2"},
                        {"mseg.20240305090807", "M"}, {"../Data/user.db", "U2"},
                        {"../Data/user.20240305090807", "U"}};
    QTest::newRow("nothing staged") << live << live;

    // One file of a staged set fails the check: the whole set goes back beside the earlier
    // files, which stay live.
    Files badUser = all;
    badUser.insert("../Data/user.kovbak", "bad U2");
    QTest::newRow("user fails the check")
        << badUser << Files{{"sys.db", "S"}, {"sys.kovbak.20240305090807", "S2"}, {"mseg.db", "M"},
                            {"mseg.kovbak.20240305090807", "M2"}, {"../Data/user.db", "U"},
                            {"../Data/user.kovbak.20240305090807", "bad U2"}};
    QTest::newRow("only staged file fails the check")
        << Files{{"sys.db", "S"}, {"sys.kovbak", "bad"}, {"mseg.db", "M"}, {"../Data/user.db", "U"}}
        << Files{{"sys.db", "S"}, {"sys.kovbak.20240305090807", "bad"}, {"mseg.db", "M"},
                 {"../Data/user.db", "U"}};
}

void tst_StagedRestores::putsStagedFilesInPlace()
{
    QFETCH(Files, before);
    QFETCH(Files, after);
    QTemporaryDir root;
    const QString program = root.path() + QStringLiteral("/bin");
    QVERIFY(QDir().mkpath(program + QStringLiteral("/../Data")));
    for (auto it = before.constBegin(); it != before.constEnd(); ++it)
        write(program + QLatin1Char('/') + it.key(), it.value());

    StagedRestores::apply(program, Now, passes);
    QCOMPARE(filesOf(program), after);
}

void tst_StagedRestores::failedReplacementBringsTheOldFileBack()
{
    QTemporaryDir root;
    const QString program = root.path() + QStringLiteral("/bin");
    QVERIFY(QDir().mkpath(program + QStringLiteral("/../Data")));
    write(program + QStringLiteral("/sys.db"), "S");
    write(program + QStringLiteral("/sys.kovbak"), "S2");

    int renames = 0;
    const auto failingSecond = [&renames](const QString &from, const QString &to) {
        return ++renames != 2 && QFile::rename(from, to);
    };
    StagedRestores::apply(program, Now, passes, failingSecond);
    QCOMPARE(renames, 3);
    const Files files = filesOf(program);
    QCOMPARE(files.value("sys.db"), QByteArray("S"));
    QCOMPARE(files.value("sys.kovbak"), QByteArray("S2"));
    QVERIFY(!files.contains("sys.20240305090807"));
}

QTEST_GUILESS_MAIN(tst_StagedRestores)
#include "tst_StagedRestores.moc"
