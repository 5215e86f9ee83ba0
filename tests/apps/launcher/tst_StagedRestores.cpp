#include <launcher/StagedRestores.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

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

// Stands in for opening a database as the connection does: a journal beside it is played back
// (its content becomes the file's) and goes, as SQLite rolls back a hot journal; a log and its
// index stay.
void settles(const QString &path)
{
    const QString journal = path + QStringLiteral("-journal");
    if (QFile::exists(journal) && QFile::remove(path))
        QFile::rename(journal, path);
}

// A copied installation under root: the program folder "bin" and the data folder beside it.
QString installation(const QTemporaryDir &root, const Files &files)
{
    const QString program = root.path() + QStringLiteral("/bin");
    QDir().mkpath(program + QStringLiteral("/../Data"));
    for (auto it = files.constBegin(); it != files.constEnd(); ++it)
        write(program + QLatin1Char('/') + it.key(), it.value());
    return program;
}

} // namespace

class tst_StagedRestores : public QObject
{
    Q_OBJECT

private slots:
    void putsStagedFilesInPlace_data();
    void putsStagedFilesInPlace();
    void failedReplacementBringsTheOldFileBack();
    void killedAtAnyStepThenStartedAgain_data();
    void killedAtAnyStepThenStartedAgain();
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

    // What SQLite left beside a replaced file: the file set aside keeps what its journal
    // undoes, and nothing of it stays beside the file put in its place.
    Files journal = live;
    journal.insert("../Data/user.db-journal", "U rolled back");
    journal.insert("../Data/user.kovbak", "U2");
    QTest::newRow("journal beside the replaced user file")
        << journal << Files{{"sys.db", "S"}, {"mseg.db", "M"}, {"../Data/user.db", "U2"},
                            {"../Data/user.20240305090807", "U rolled back"}};
    Files log = segment;
    log.insert("mseg.db-wal", "W");
    log.insert("mseg.db-shm", "I");
    QTest::newRow("log and index beside the replaced segment file")
        << log << Files{{"sys.db", "S"}, {"mseg.db", "M2"}, {"mseg.20240305090807", "M"},
                        {"../Data/user.db", "U"}};
    QTest::newRow("journal beside no live file")
        << Files{{"sys.db-journal", "J"}, {"sys.kovbak", "S2"}, {"mseg.db", "M"}, {"../Data/user.db", "U"}}
        << Files{{"sys.db", "S2"}, {"mseg.db", "M"}, {"../Data/user.db", "U"}};
    // Nothing replaces the file: the connection rolls its journal back itself.
    Files unreplaced = live;
    unreplaced.insert("../Data/user.db-journal", "J");
    QTest::newRow("journal of a file nothing replaces") << unreplaced << unreplaced;
    Files badWithJournal = badUser;
    badWithJournal.insert("../Data/user.db-journal", "U rolled back");
    QTest::newRow("user fails the check, its old file had a journal")
        << badWithJournal << Files{{"sys.db", "S"}, {"sys.kovbak.20240305090807", "S2"}, {"mseg.db", "M"},
                                   {"mseg.kovbak.20240305090807", "M2"}, {"../Data/user.db", "U rolled back"},
                                   {"../Data/user.kovbak.20240305090807", "bad U2"}};
}

void tst_StagedRestores::putsStagedFilesInPlace()
{
    QFETCH(Files, before);
    QFETCH(Files, after);
    QTemporaryDir root;
    const QString program = installation(root, before);

    StagedRestores::apply(program, Now, passes, settles);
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
    StagedRestores::apply(program, Now, passes, settles, failingSecond);
    QCOMPARE(renames, 3);
    const Files files = filesOf(program);
    QCOMPARE(files.value("sys.db"), QByteArray("S"));
    QCOMPARE(files.value("sys.kovbak"), QByteArray("S2"));
    QVERIFY(!files.contains("sys.20240305090807"));
}

void tst_StagedRestores::killedAtAnyStepThenStartedAgain_data()
{
    QTest::addColumn<int>("steps");
    // Three settles, six renames and three checks make a whole start.
    for (int steps = 1; steps <= 12; ++steps)
        QTest::addRow("killed after %d steps", steps) << steps;
}

// A start killed after any settle, rename or check of its restore, and the next start: the
// staged files are in place with nothing of the old files beside them, and each old file lies
// aside once, as it was settled.
void tst_StagedRestores::killedAtAnyStepThenStartedAgain()
{
    QFETCH(int, steps);
    QTemporaryDir root;
    const QString program = installation(
        root, {{"sys.db", "S"}, {"sys.kovbak", "S2"}, {"mseg.db", "M"}, {"mseg.db-wal", "W"},
               {"mseg.db-shm", "I"}, {"mseg.kovbak", "M2"}, {"../Data/user.db", "U"},
               {"../Data/user.db-journal", "U rolled back"}, {"../Data/user.kovbak", "U2"}});

    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        int done = 0;
        const auto step = [&done, steps] {
            if (++done == steps)
                ::_exit(0);
        };
        StagedRestores::apply(
            program, Now,
            [&step](const QString &path, const QString &name) {
                const bool whole = passes(path, name);
                step();
                return whole;
            },
            [&step](const QString &path) {
                settles(path);
                step();
            },
            [&step](const QString &from, const QString &to) {
                const bool renamed = QFile::rename(from, to);
                step();
                return renamed;
            });
        ::_exit(done == 12 ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    StagedRestores::apply(program, Now.addSecs(60), passes, settles);
    Files files = filesOf(program);
    QCOMPARE(files.take("sys.db"), QByteArray("S2"));
    QCOMPARE(files.take("mseg.db"), QByteArray("M2"));
    QCOMPARE(files.take("../Data/user.db"), QByteArray("U2"));
    // Left: the three old files, each under its base name and one of the two stamps.
    const QRegularExpression aside(QStringLiteral("^(sys|mseg|\\.\\./Data/user)\\.2024030509(08|09)07$"));
    QStringList old;
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        QVERIFY2(aside.match(it.key()).hasMatch(), qPrintable(it.key()));
        old.append(QString::fromLatin1(it.value()));
    }
    old.sort();
    QCOMPARE(old, QStringList({"M", "S", "U rolled back"}));
}

QTEST_GUILESS_MAIN(tst_StagedRestores)
#include "tst_StagedRestores.moc"
