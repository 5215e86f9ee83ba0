// Downloaded archives, unpacked by UnZip into a fresh folder that already holds links to
// places outside it. Nothing outside the folder may be created, changed or linked.

#include "FuzzSupport.h"

#include <kovzip/UnZip.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>

namespace {

// Everything under folder: each path with its kind, size, time and link target.
QMap<QString, QString> snapshot(const QString &folder)
{
    QMap<QString, QString> found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        found.insert(info.filePath(),
                     QStringLiteral("%1 %2 %3 %4")
                         .arg(info.isSymLink() ? 'l' : info.isDir() ? 'd' : 'f')
                         .arg(info.size())
                         .arg(info.lastModified().toMSecsSinceEpoch())
                         .arg(info.symLinkTarget()));
    }
    return found;
}

QString outsideFolder()
{
    return FuzzSupport::scratch().filePath(QStringLiteral("outside"));
}

QString targetFolder()
{
    return FuzzSupport::scratch().filePath(QStringLiteral("target"));
}

// The target folder made afresh, with a link to the folder outside and one to a file there.
void prepareTarget()
{
    QDir(targetFolder()).removeRecursively();
    if (!QDir().mkpath(targetFolder())
        || !QFile::link(outsideFolder(), targetFolder() + QStringLiteral("/sub"))
        || !QFile::link(outsideFolder() + QStringLiteral("/victim.txt"),
                        targetFolder() + QStringLiteral("/victim.txt")))
        std::abort();
}

void checkTarget(UnZip::ErrorCode result)
{
    qint64 written = 0;
    QStringList files;
    QDirIterator it(targetFolder(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString relative = QDir(targetFolder()).relativeFilePath(info.filePath());
        // The links made beforehand may only be replaced, never added to.
        if (info.isSymLink()) {
            FUZZ_CHECK(relative == QLatin1String("sub") || relative == QLatin1String("victim.txt"));
            continue;
        }
        for (const QChar c : relative)
            FUZZ_CHECK(c.category() != QChar::Other_Control);
        if (info.isFile()) {
            written += info.size();
            files << relative;
        }
    }
    FUZZ_CHECK(written <= UnZip::MaxExtractedSize);
    FUZZ_CHECK(files.size() <= UnZip::MaxEntries);
    // A refused archive writes nothing at all.
    if (result == UnZip::UnsafeEntry || result == UnZip::OpenFailed || result == UnZip::TooManyEntries)
        FUZZ_CHECK(files.isEmpty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::ensureApplication();
    static QMap<QString, QString> outside;
    if (outside.isEmpty()) {
        QDir().mkpath(outsideFolder());
        FuzzSupport::writeScratchFile(QStringLiteral("outside/victim.txt"), "victim");
        outside = snapshot(outsideFolder());
    }
    const QString archive =
        FuzzSupport::writeScratchFile(QStringLiteral("input.zip"), FuzzSupport::bytes(data, size));

    for (const UnZip::ExtractionOptions options :
         {UnZip::ExtractionOptions(UnZip::ExtractPaths), UnZip::ExtractionOptions()}) {
        prepareTarget();
        const QStringList before = QDir(FuzzSupport::scratch().path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        UnZip unzip;
        UnZip::ErrorCode result = unzip.openArchive(archive);
        if (result == UnZip::Ok)
            result = unzip.extractAll(targetFolder(), options);
        checkTarget(result);
        FUZZ_CHECK(snapshot(outsideFolder()) == outside);
        FUZZ_CHECK(QDir(FuzzSupport::scratch().path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot) == before);
    }
    return 0;
}
