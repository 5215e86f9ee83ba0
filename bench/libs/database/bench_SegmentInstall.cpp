// Installs the whole delivered segment set (every row of the generated "mseg.db", written out
// as a GBK base segment file) into a private copy of the databases, while this thread keeps
// reading the database as the graphical thread would, and prints how long both took.

#include "DbTestFixture.h"
#include "GbkTestFile.h"

#include <database/KOVDataBase.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>

namespace {

QStringList deliveredSegments()
{
    QStringList lines;
    QSqlQuery query(QSqlDatabase::database());
    query.exec(QStringLiteral("select seg,province,city,areacode from num.mseg"));
    while (query.next()) {
        lines.append(QStringList({query.value(0).toString(), query.value(1).toString(),
                                  query.value(2).toString(), query.value(3).toString()})
                         .join(QLatin1Char(',')));
    }
    return lines;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    DbTestFixture fixture;
    if (!fixture.isOpen()) {
        std::printf("cannot open the databases\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("base.csv"));
    const QStringList lines = deliveredSegments();
    GbkTestFile::write(file, lines, QStringLiteral("\r\n"));
    // Start from other data, so that every row is really replaced.
    QSqlQuery(QSqlDatabase::database()).exec(QStringLiteral("delete from num.mseg"));
    QSqlQuery(QSqlDatabase::database()).exec(QStringLiteral("delete from num.city"));

    qint64 installMs = 0;
    std::unique_ptr<QThread> installer(QThread::create([&] {
        QElapsedTimer timer;
        timer.start();
        KOVDataBase::updateBaseSegInfo(QStringLiteral("bench"), file);
        installMs = timer.elapsed();
    }));

    QElapsedTimer sinceStart;
    sinceStart.start();
    installer->start();
    qint64 longestWait = 0;
    qint64 longestWaitAt = 0;
    int reads = 0;
    while (!installer->isFinished()) {
        QElapsedTimer wait;
        wait.start();
        KOVDataBase::getSegVersion();
        const qint64 waited = wait.elapsed();
        if (waited > longestWait) {
            longestWait = waited;
            longestWaitAt = sinceStart.elapsed() - waited;
        }
        ++reads;
        QThread::msleep(1);
    }
    installer->wait();

    const int count = KOVDataBase::getSegCount();
    std::printf("segment lines in file:        %d\n", int(lines.size()));
    std::printf("installed segments:           %d (%s)\n", count,
                count == lines.size() ? "all" : "MISSING");
    std::printf("installation:                 %lld ms (target: under 5000 ms) %s\n",
                static_cast<long long>(installMs), installMs < 5000 ? "OK" : "SLOW");
    std::printf("reads on this thread meanwhile: %d, longest wait %lld ms, starting at %lld ms\n",
                reads, static_cast<long long>(longestWait),
                static_cast<long long>(longestWaitAt));
    return count == lines.size() ? 0 : 1;
}
