#include "StagedSet.h"

#include "DurableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <sys/stat.h>

namespace {

const char kMarker[] = "/restore.kovset";
// What an older build's stage wrote a copy under before renaming it.
const char kOlderCopySuffix[] = ".part";
// A set id as the end of a name.
const char kIdPattern[] = "-[0-9a-f]{16}$";

QString markerOf(const QString &programFolder)
{
    return programFolder + QLatin1String(kMarker);
}

// The set id the marker at path names; "" when there is none. A marker is written whole before
// it takes its name, so anything else in its place was never a commit. Read without a regular
// expression, whose matching uses Qt's statics: a stage past its last look may run here as exit
// destroys them.
QString committedId(const QString &marker)
{
    // An open of a named pipe would wait for a writer that never comes.
    struct stat status;
    if (::stat(QFile::encodeName(marker).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return QString();
    QFile file(marker);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray content = file.read(64);
    constexpr int IdLength = 16;
    if (content.size() != IdLength + 1 || content.at(IdLength) != '\n')
        return QString();
    for (int i = 0; i < IdLength; ++i) {
        const char digit = content.at(i);
        if (!((digit >= '0' && digit <= '9') || (digit >= 'a' && digit <= 'f')))
            return QString();
    }
    return QString::fromLatin1(content.left(IdLength));
}

void removeNamed(const QString &folder, const QString &name)
{
    const QRegularExpression copy(QLatin1Char('^') + QRegularExpression::escape(name) + QLatin1String(kIdPattern));
    const QDir dir(folder);
    const QStringList entries =
        dir.entryList({name + QStringLiteral("*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        if (copy.match(entry).hasMatch() || entry == name + QLatin1String(kOlderCopySuffix))
            QFile::remove(dir.filePath(entry));
    }
}

void stepOn(const StagedSet::Step &step)
{
    if (step)
        step();
}

// finish(), naming in failed the copy that could not take its name.
bool finishSet(const QString &programFolder, const QStringList &staged, const StagedSet::Step &step,
               QString *failed)
{
    const QString marker = markerOf(programFolder);
    const QString id = committedId(marker);
    if (id.isEmpty()) {
        if (QFileInfo::exists(marker))
            DurableFile::remove(marker);
        return true;
    }
    // A copy no longer there took its name before a kill.
    for (const QString &file : staged) {
        const QString copy = StagedSet::copyOf(file, id);
        stepOn(step);
        if (QFileInfo::exists(copy) && !DurableFile::rename(copy, file)) {
            if (failed)
                *failed = copy;
            return false;
        }
    }
    stepOn(step);
    DurableFile::remove(marker);
    return true;
}

} // namespace

QString StagedSet::newId()
{
    return QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

QString StagedSet::copyOf(const QString &staged, const QString &id)
{
    return staged + QLatin1Char('-') + id;
}

bool StagedSet::commit(const QString &programFolder, const QString &id, const Step &step)
{
    const QString marker = markerOf(programFolder);
    const QString written = copyOf(marker, id);
    stepOn(step);
    if (!DurableFile::write(written, id.toLatin1() + '\n'))
        return false;
    stepOn(step);
    if (DurableFile::rename(written, marker))
        return true;
    QFile::remove(written);
    return false;
}

bool StagedSet::finish(const QString &programFolder, const QStringList &staged, const Step &step)
{
    return finishSet(programFolder, staged, step, nullptr);
}

bool StagedSet::takeUp(const QString &programFolder, const QStringList &staged, QString *failed)
{
    if (!finishSet(programFolder, staged, {}, failed))
        return false;
    for (const QString &file : staged) {
        const QFileInfo info(file);
        removeNamed(info.absolutePath(), info.fileName());
    }
    removeNamed(programFolder, QFileInfo(markerOf(programFolder)).fileName());
    return true;
}
