/*
 * Checks a user's number file and packs it for upload in three steps that prepare() runs in order.
 * chkFileInfo() sorts the file by suffix into text or archive and applies whole-megabyte limits.
 * chkNumbers() collects the text files, unpacking an archive into the work folder first, and
 * counts the valid numbers or segments against the configured minimum and maximum. zipFile() packs
 * the text into a zip in the work folder. Members carry the state between steps: m_isArchive
 * chooses the later steps' path, m_fileList feeds extraction, m_count and m_zipPath are the
 * results, and m_rtnMsg holds the failure message.
 */
#include "FilePrepare.h"

#include "ArchiveProgram.h"
#include "NumberReg.h"

#include <database/KOVDataBase.h>
#include <database/TempFolder.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <limits>

namespace {

constexpr qint64 kMegabyte = 1024 * 1024;
constexpr qint64 kTextLimitMb = 13;
constexpr qint64 kSegmentLimitMb = 1;
constexpr qint64 kArchiveLimitMb = 4;
constexpr int kNumbersPerSegment = 10000;

const char kSegmentFileType[] = "2";

// Number files come from users' Windows machines; GBK reads their ASCII digits as they are,
// and a file with a byte-order mark is read in its Unicode form.
bool openText(QFile *file, QTextStream *stream)
{
    // Text mode turns Windows line ends into plain ones before any line is read.
    if (!file->open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    stream->setDevice(file);
    stream->setCodec("GBK");
    return true;
}

} // namespace

FilePrepare::FilePrepare(const QString &file, const QString &fileType, bool spare,
                         const QString &moduleName, const QString &subModuleName)
    : m_file(file)
    , m_fileType(fileType)
    , m_minimum(KOVDataBase::getJSJCpnumMinSize().toInt())
    , m_maximum(KOVDataBase::getJSJCpnumMaxSize().toInt())
    , m_moduleName(moduleName.isEmpty() ? QStringLiteral("m") : moduleName)
    , m_subModuleName(subModuleName.isEmpty() ? QStringLiteral("c") : subModuleName)
{
    Q_UNUSED(spare)
    // The names may come from outside (a provider's client id): anything but one plain folder
    // name leaves the object without a work folder, so every step that writes fails and no
    // file is touched.
    const QString temp = TempFolder::path();
    if (temp.isEmpty() || !TempFolder::isPlainName(m_moduleName)
        || !TempFolder::isPlainName(m_subModuleName))
        return;
    m_workFolder = QStringLiteral("%1/KOVUnzipFile/%2/%3/").arg(temp, m_moduleName, m_subModuleName);
    QDir().mkpath(m_workFolder);
}

bool FilePrepare::prepare()
{
    // A file rejected for its suffix or size is never unpacked, counted or packed.
    return chkFileInfo() && chkNumbers() && zipFile();
}

QString FilePrepare::getRtnMsg() const
{
    return m_rtnMsg;
}

int FilePrepare::getCount() const
{
    return m_count;
}

QString FilePrepare::getLastUploadFileName() const
{
    // A segment file is uploaded as it is, even though prepare() packed it too.
    return isSegmentFile() ? m_file : m_zipPath;
}

bool FilePrepare::chkFileInfo()
{
    m_fileInfo = QFileInfo(m_file);
    const QString suffix = m_fileInfo.suffix().toLower();
    // Sizes are floored to whole megabytes, so 13.9 MiB counts as 13 and passes the text limit; a
    // missing file counts as 0 here and fails only when it is opened.
    const qint64 sizeMb = (m_fileInfo.exists() ? m_fileInfo.size() : 0) / kMegabyte;

    bool ok = true;
    if (suffix == QLatin1String("txt")) {
        m_isArchive = false;
        if (sizeMb > kTextLimitMb) {
            m_rtnMsg = QStringLiteral("TXT格式的文件大小不能大于%1M").arg(kTextLimitMb);
            ok = false;
        }
        // Both checks run, so a 14 MiB segment file is left with the segment message.
        if (isSegmentFile() && sizeMb > kSegmentLimitMb) {
            m_rtnMsg = QStringLiteral("号段文件不能大于%1M").arg(kSegmentLimitMb);
            ok = false;
        }
    } else if (suffix == QLatin1String("zip") || suffix == QLatin1String("7z")
               || suffix == QLatin1String("rar")) {
        m_isArchive = true;
        if (sizeMb > kArchiveLimitMb) {
            m_rtnMsg = QStringLiteral("压缩包格式的文件大小不能大于%1M").arg(kArchiveLimitMb);
            ok = false;
        }
        if (isSegmentFile()) {
            m_rtnMsg = QStringLiteral("号段文件只能是TXT格式");
            ok = false;
        }
    } else {
        m_rtnMsg = QStringLiteral("该文件格式无法处理");
        ok = false;
    }
    return ok;
}

bool FilePrepare::chkNumbers()
{
    if (m_isArchive) {
        if (!unzipFile())
            return false;
    } else {
        m_fileList = QStringList{m_file};
    }
    if (m_fileList.isEmpty()) {
        m_rtnMsg = QStringLiteral("要处理的号码文件不存在");
        return false;
    }
    // A segment file is always a single text file, because archives of that type were refused.
    return isSegmentFile() ? extractSegmentFromTxtFile(m_fileList)
                           : extractNumberFromTxtFile(m_fileList);
}

bool FilePrepare::unzipFile()
{
    const QString failure = QStringLiteral("压缩包无法解压或者没有包含有效的TXT文件");
    if (m_workFolder.isEmpty()) {
        m_rtnMsg = failure;
        return false;
    }
    // Files left by an earlier preparation are removed first, so only this archive's text files
    // are counted and packed; subfolders are not touched.
    const QFileInfoList left = QDir(m_workFolder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &file : left) {
        qDebug().noquote() << "delete file :" << QStringLiteral("\"%1\"").arg(file.absoluteFilePath());
        QFile::remove(file.absoluteFilePath());
    }

    const QString archive = QFileInfo(m_file).absoluteFilePath();
    // A failed unpack and an archive with no text file at the top of the work folder both give the
    // same message.
    const QStringList unpacked =
        ArchiveProgram::unpack(archive, m_workFolder, m_workFolder + QStringLiteral("output.log"))
            ? workTextFiles()
            : QStringList();
    if (unpacked.isEmpty()) {
        m_rtnMsg = failure;
        return false;
    }
    m_fileList = unpacked;
    return true;
}

// A failed run of the archive program fails the preparation: the upload would otherwise go
// on with an archive that is not there.
bool FilePrepare::zipFile()
{
    if (!m_workFolder.isEmpty()) {
        // completeBaseName keeps all but the last suffix: "list.a.txt" gives "list.a.zip".
        m_zipPath = m_workFolder + QFileInfo(m_file).completeBaseName() + QStringLiteral(".zip");
        QFile::remove(m_zipPath);
        // For an archive, its unpacked text files are packed, not the archive itself.
        const QStringList input =
            m_isArchive ? workTextFiles() : QStringList{QFileInfo(m_file).absoluteFilePath()};
        if (ArchiveProgram::pack(m_zipPath, input))
            return true;
    }
    m_rtnMsg = QStringLiteral("号码文件压缩失败");
    return false;
}

bool FilePrepare::extractNumberFromTxtFile(const QStringList &files)
{
    m_numbers.clear();
    const QRegExp number = NumberReg::getCellPhoneReg();
    for (const QString &path : files) {
        QFile file(path);
        QTextStream stream;
        if (!openText(&file, &stream)) {
            m_rtnMsg = file.errorString();
            return false;
        }
        int inFile = 0;
        QString line;
        while (stream.readLineInto(&line)) {
            // Trimming lets a number with spaces around it still match exactly.
            line = line.trimmed();
            if (number.exactMatch(line)) {
                m_numbers.append(line);
                ++inFile;
            }
        }
        // Each file is held to both limits: with a minimum of 100, a file of 80 numbers fails
        // whatever the other files hold.
        if (inFile < m_minimum || inFile > m_maximum) {
            m_rtnMsg = QStringLiteral("每个号码文件号码数量至少%1,号码总数最多%2").arg(m_minimum).arg(m_maximum);
            return false;
        }
    }
    m_count = m_numbers.size();
    // The total is checked again: two files of 30000 numbers each pass one by one but together
    // fail a maximum of 50000.
    if (m_count > m_maximum) {
        m_rtnMsg = QStringLiteral("号码总数最多%1").arg(m_maximum);
        return false;
    }
    return true;
}

bool FilePrepare::extractSegmentFromTxtFile(const QStringList &files)
{
    QFile file(files.value(0));
    QTextStream stream;
    if (!openText(&file, &stream)) {
        m_rtnMsg = file.errorString();
        return false;
    }
    m_segments.clear();
    const QRegExp segment = NumberReg::getSegmentReg();
    QString line;
    while (stream.readLineInto(&line)) {
        line = line.trimmed();
        if (segment.exactMatch(line))
            m_segments.append(line);
    }
    // Counted wide: a file of many segments must not wrap around into the allowed range.
    const qint64 count = qint64(m_segments.size()) * kNumbersPerSegment;
    // 300000 segments make 3000000000 numbers, which is above int's range; m_count stops at
    // 2147483647, and the wide count fails the maximum.
    m_count = int(qMin<qint64>(count, std::numeric_limits<int>::max()));
    if (count >= m_minimum && count <= m_maximum)
        return true;
    m_rtnMsg = QStringLiteral("文件号码数量至少%1,号码总数最多%2").arg(m_minimum).arg(m_maximum);
    return false;
}

bool FilePrepare::isSegmentFile() const
{
    // The type is compared as text, so "02" counts as a number file.
    return m_fileType == QLatin1String(kSegmentFileType);
}

// The text files in the work folder by suffix of any case, in name order without regard
// to case.
QStringList FilePrepare::workTextFiles() const
{
    QStringList found;
    const QFileInfoList files =
        QDir(m_workFolder).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &file : files) {
        if (file.suffix().toLower() == QLatin1String("txt"))
            found << file.absoluteFilePath();
    }
    return found;
}
