#include "ArchiveProgram.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

namespace {

constexpr int kTimeLimitMs = 30000;
// Far above the largest upload (500,000 numbers are about 6.5 MB of text), far below what
// would fill the disk.
constexpr qint64 kMaxUnpackedBytes = 64 * 1024 * 1024;

// A child that cannot write any file beyond the unpacking bound, should an archive's
// headers understate what it holds.
class BoundedProcess : public QProcess
{
protected:
    void setupChildProcess() override
    {
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = rlim_t(kMaxUnpackedBytes);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
};

// The sum of the sizes that a technical listing ("l -slt") declares for the entries.
qint64 declaredSize(const QByteArray &listing)
{
    static const QByteArray key("Size = ");
    qint64 total = 0;
    for (const QByteArray &line : listing.split('\n')) {
        if (line.startsWith(key))
            total += line.mid(key.size()).trimmed().toLongLong();
    }
    return total;
}

} // namespace

bool ArchiveProgram::unpack(const QString &archive, const QString &folder, const QString &logFile)
{
    QByteArray listing;
    const bool listed = run({QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("-ba"),
                             QStringLiteral("-spd"), QStringLiteral("-p"), QStringLiteral("--"),
                             archive},
                            QString(), &listing);
    if (!listed || declaredSize(listing) > kMaxUnpackedBytes) {
        QFile log(logFile);
        if (log.open(QIODevice::WriteOnly | QIODevice::Truncate))
            log.write(listed ? QByteArray("The archive unpacks to more than the allowed size.\n") : listing);
        return false;
    }

    // The program writes into a fresh folder of its own, so nothing there can redirect it,
    // and only its regular files move on.
    QTemporaryDir staging(QDir(folder).filePath(QStringLiteral("unpack-XXXXXX")));
    if (!staging.isValid())
        return false;
    if (!run({QStringLiteral("e"), QStringLiteral("-y"), QStringLiteral("-bd"),
              QStringLiteral("-spd"), QStringLiteral("-p"), QStringLiteral("-o") + staging.path(),
              QStringLiteral("--"), archive},
             logFile, nullptr))
        return false;

    const QFileInfoList unpacked =
        QDir(staging.path()).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &file : unpacked) {
        const QString target = QDir(folder).filePath(file.fileName());
        QFile::remove(target);
        if (!QFile::rename(file.filePath(), target))
            return false;
    }
    return true;
}

bool ArchiveProgram::pack(const QString &zipPath, const QStringList &files)
{
    const QStringList arguments = QStringList{QStringLiteral("a"), QStringLiteral("-tzip"),
                                              QStringLiteral("-bd"), QStringLiteral("-y"),
                                              QStringLiteral("-spd"), QStringLiteral("--"), zipPath}
                                  + files;
    return !files.isEmpty() && run(arguments, QProcess::nullDevice(), nullptr)
           && QFileInfo(zipPath).isFile();
}

bool ArchiveProgram::run(const QStringList &arguments, const QString &outputFile, QByteArray *output)
{
    BoundedProcess process;
    process.setWorkingDirectory(QCoreApplication::applicationDirPath());
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Nothing to answer: a question (a password) ends the run at once instead of waiting.
    process.setStandardInputFile(QProcess::nullDevice());
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile, QIODevice::Truncate);
    process.start(QStringLiteral(KOV_ARCHIVER), arguments, QIODevice::ReadOnly);
    if (!process.waitForFinished(kTimeLimitMs)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
