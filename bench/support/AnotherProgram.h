#pragma once

#include <sqlcipher/SqlCipherDriver.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QThread>

#include <sys/select.h>
#include <unistd.h>

#include <cstdio>

// Another program beside the client, as the database benchmarks start it: the benchmark's own
// program started again with a first argument that names its part, opening the client's file
// through a connection of its own.
//   hold <file> write|read <s>   holds the file's write lock (an open BEGIN IMMEDIATE
//                                transaction with a row written in it, committed at its end)
//                                or a read (a statement stepped and left open), for s seconds
//                                (0: until its input ends); prints "held", then "let go ...".
//   reader <file>                reads the file every millisecond, each read finished, until
//                                its input ends; prints "reading", then its reads, how many
//                                failed and the longest.
//   open-reader <file>           the same, its statement left open between reads: stepped
//                                once, 1 ms asleep, then reset and stepped again, so that the
//                                file is read all the time but for the moment of the reset.
// A benchmark's main calls run() first and goes on when it gives -1.
namespace AnotherProgram {

// Opens the file at path as another program does, through a connection of its own.
inline QSqlDatabase open(const QString &path, const QString &password)
{
    SqlCipherDriver::registerAsQSqlite();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
    db.setDatabaseName(path);
    db.setPassword(password);
    db.open();
    return db;
}

// Whether standard input has ended (the parent closed it), waiting up to ms for it.
inline bool inputEnded(int ms)
{
    fd_set read;
    FD_ZERO(&read);
    FD_SET(0, &read);
    timeval wait{ms / 1000, (ms % 1000) * 1000};
    if (::select(1, &read, nullptr, nullptr, &wait) <= 0)
        return false;
    char byte;
    return ::read(0, &byte, 1) <= 0;
}

// The row another program writes while it holds the write lock: a setting of the program's or
// segment file, or a sign-in of the user's file.
inline QString writtenRow(QSqlDatabase &db)
{
    const auto has = [&db](const char *table) {
        QSqlQuery query(db);
        return query.exec(QStringLiteral("select 1 from sqlite_master where type = 'table' and name = '%1' collate nocase")
                              .arg(QLatin1String(table)))
               && query.next();
    };
    if (has("CONFIG"))
        return QStringLiteral("insert into CONFIG(name, value) values('another program', 'held')");
    if (has("USER_LOGON"))
        return QStringLiteral("insert into USER_LOGON(USER_CODE) values('another program')");
    return QString();
}

inline int hold(const QString &path, const QString &password, const QString &kind, int seconds)
{
    QSqlDatabase db = open(path, password);
    QSqlQuery query(db);
    QElapsedTimer timer;
    timer.start();
    bool held = false;
    if (kind == QLatin1String("write")) {
        const QString row = writtenRow(db);
        held = !row.isEmpty() && query.exec(QStringLiteral("BEGIN IMMEDIATE")) && query.exec(row);
    } else {
        held = query.exec(QStringLiteral("BEGIN"))
               && query.exec(QStringLiteral("select count(*) from sqlite_master")) && query.next();
    }
    if (!held) {
        std::printf("not held: %s\n", query.lastError().isValid() ? qPrintable(query.lastError().text()) : "no table to write");
        return 1;
    }
    const qint64 waited = timer.elapsed();
    std::printf("held\n");
    std::fflush(stdout);
    timer.start();
    while (!inputEnded(50) && (seconds == 0 || !timer.hasExpired(qint64(seconds) * 1000))) {
    }
    query.finish();
    const bool ended = query.exec(QStringLiteral("COMMIT"));
    std::printf("let go after %lld ms (waited %lld ms for it)%s\n", static_cast<long long>(timer.elapsed()),
                static_cast<long long>(waited), ended ? "" : ", its end failed");
    return 0;
}

inline int read(const QString &path, const QString &password, bool leftOpen)
{
    QSqlDatabase db = open(path, password);
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select name from sqlite_master"));
    int reads = 0, failed = 0;
    qint64 longest = 0;
    QString firstError;
    std::printf("reading\n");
    std::fflush(stdout);
    while (!inputEnded(leftOpen ? 0 : 1)) {
        QElapsedTimer timer;
        timer.start();
        // A prepared statement is reset before it runs again: left open, the read holds the
        // file from one step to the next.
        const bool read = query.exec() && query.next();
        if (!leftOpen)
            query.finish();
        longest = qMax(longest, timer.elapsed());
        ++reads;
        if (!read) {
            ++failed;
            if (firstError.isEmpty())
                firstError = query.lastError().text();
        }
        if (leftOpen)
            QThread::msleep(1);
    }
    std::printf("%d reads, %d failed, longest %lld ms%s%s\n", reads, failed, static_cast<long long>(longest),
                firstError.isEmpty() ? "" : ": ", qPrintable(firstError));
    return 0;
}

// The part named by arguments (the program's, its own name left out), or -1 where they name none.
inline int run(const QStringList &arguments, const QString &password)
{
    const QString part = arguments.value(0);
    if (part == QLatin1String("hold"))
        return hold(arguments.value(1), password, arguments.value(2), arguments.value(3).toInt());
    if (part == QLatin1String("reader"))
        return read(arguments.value(1), password, false);
    if (part == QLatin1String("open-reader"))
        return read(arguments.value(1), password, true);
    return -1;
}

// A process of this program as another program, its lines kept.
class Process
{
public:
    explicit Process(const QStringList &arguments)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(), arguments);
        m_process.waitForStarted();
    }
    // Waits for its first line ("held", "reading").
    QString firstLine()
    {
        while (m_first.isEmpty() && !hasFirstLine() && m_process.waitForReadyRead(-1)) {
        }
        return m_first;
    }
    // Whether its first line has come, without waiting.
    bool hasFirstLine()
    {
        if (m_first.isEmpty() && m_process.canReadLine())
            m_first = QString::fromUtf8(m_process.readLine()).trimmed();
        return !m_first.isEmpty();
    }
    bool hasEnded() const { return m_process.state() == QProcess::NotRunning; }
    // Ends its input (a hold for good lets go, a reader stops) and returns the rest of what it
    // printed.
    QString end()
    {
        m_process.closeWriteChannel();
        return rest();
    }
    // Waits for it to end by itself (a hold of some seconds) and returns the rest of what it printed.
    QString rest()
    {
        m_process.waitForFinished(-1);
        hasFirstLine();
        return QString::fromUtf8(m_process.readAll()).trimmed();
    }

private:
    QProcess m_process;
    QString m_first;
};

} // namespace AnotherProgram
