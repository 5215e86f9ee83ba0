/*
 * Queues files for upload from a module's upload form. The open button fills the read-only path
 * field from the file chooser. The submit button passes the path, file type, multi-task choice and
 * memo to queueUpload(). In multi-task mode a segment file is split into one file per line and an
 * archive is unpacked, both into a timestamped cache folder. Each resulting file is then added
 * through KOVDataBase::addFileUpload().
 */
#include "UploadForm.h"

#include "ImportFiles.h"

#include <core/engine/ArchiveProgram.h>
#include <database/KOVDataBase.h>
#include <database/TempFolder.h>
#include <shared/common/ServerMessage.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRadioButton>
#include <QTextStream>

namespace checktabs {

namespace {

// File-type codes stored with each queued upload: "1" is a number file and "2" a segment file, as
// the upload table displays them.
const char kNumberFile[] = "1";
const char kSegmentFile[] = "2";
const char kTaskType[] = "1";
constexpr qint64 kMegabyte = 1048576;
constexpr qint64 kSegmentLimitMb = 1;

bool isText(const QFileInfo &file)
{
    // The text test ignores case, so "A.TXT" counts as text.
    return file.suffix().toLower() == QLatin1String("txt");
}

bool isArchive(const QFileInfo &file)
{
    const QString suffix = file.suffix();
    return suffix == QLatin1String("zip") || suffix == QLatin1String("rar") || suffix == QLatin1String("7z");
}

} // namespace

UploadForm::UploadForm(QWidget *parent)
    : QWidget(parent)
{
}

void UploadForm::bind(const Widgets &widgets, const QString &moduleId, bool archiveNotice)
{
    m_widgets = widgets;
    m_moduleId = moduleId;
    m_archiveNotice = archiveNotice;
    clearInput();
}

void UploadForm::setUserCode(QString userCode)
{
    m_userCode = userCode;
}

void UploadForm::setClientID(QString clientId)
{
    m_clientID = clientId;
}

void UploadForm::clearInput()
{
    m_widgets.filePath->clear();
    m_widgets.memo->clear();
    // Read-only: the path can only come from the chooser, through on_pushButtonOpen_clicked().
    m_widgets.filePath->setReadOnly(true);
}

void UploadForm::on_pushButtonClose_clicked()
{
    emit buttonCloseClicked();
}

void UploadForm::on_pushButtonOpen_clicked()
{
    const QPointer<UploadForm> self(this);
    const QString path = ImportFiles::chooseUploadFile(this);
    // The form may be deleted while the chooser is open, hence the check.
    if (!self || path.isEmpty())
        return;
    if (m_archiveNotice && isArchive(QFileInfo(path)))
        ServerMessage::information(this, QStringLiteral("提示"),
                                   QStringLiteral("您选择的是压缩文件，上传完毕后将被整合成一个文件！"), QMessageBox::Ok);
    if (!self)
        return;
    // Choosing a new file also empties the memo.
    clearInput();
    m_widgets.filePath->setText(path);
}

void UploadForm::on_pushButtonSubmit_clicked()
{
    const QString path = m_widgets.filePath->text();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        refuse(QStringLiteral("文件不存在！"));
        return;
    }
    const QString fileType = QLatin1String(m_widgets.segments->isChecked() ? kSegmentFile : kNumberFile);
    // multiTask is optional in Widgets. A form without that box always queues the chosen file
    // whole.
    const bool multiTask = m_widgets.multiTask && m_widgets.multiTask->isChecked();
    if (!queueUpload(path, fileType, multiTask, m_widgets.memo->text()))
        return;
    // Both signals are sent only after a full or partial queueing; a refusal keeps the form open.
    emit dataUpdated();
    emit buttonCloseClicked();
}

bool UploadForm::queueUpload(const QString &path, const QString &fileType, bool multiTask, const QString &memo)
{
    const QFileInfo file(path);
    // The split and the unpacking tell their failures in boxes, which the form may not outlive.
    const QPointer<UploadForm> self(this);
    QStringList files;
    if (!multiTask) {
        files << path;
    } else if (fileType == QLatin1String(kSegmentFile)) {
        // The size is counted in whole megabytes by integer division. For example, 1,500,000 bytes
        // gives 1 and passes, while 2,097,152 bytes gives 2 and is refused.
        if (!isText(file) || file.size() / kMegabyte > kSegmentLimitMb) {
            refuse(QStringLiteral("号段文件必须文本格式，且文件大小不能大于1M"));
            return false;
        }
        files = splitSegmentFile(path);
    } else if (isText(file)) {
        files << path;
    } else {
        files = extractArchive(path);
    }
    if (!self)
        return false;
    if (files.isEmpty()) {
        refuse(QStringLiteral("您选择多任务模式，但无法对文件进行拆分，请检查文件格式是否有效"));
        return false;
    }
    int queued = 0;
    for (const QString &name : qAsConst(files)) {
        // Each file is queued under its own file name and full path. A nonzero result stops the
        // loop.
        if (KOVDataBase::addFileUpload(m_moduleId, m_clientID, m_userCode, QFileInfo(name).fileName(), name,
                                       fileType, QLatin1String(kTaskType), memo)
            != 0)
            break;
        ++queued;
    }
    if (queued == files.size())
        return true;
    // The rest would meet the same refusal. Files queued stay queued: the form closes, so that
    // a second press does not queue them twice.
    if (queued == 0) {
        refuse(QStringLiteral("文件未能加入上传队列，请稍后重试！"));
        return false;
    }
    // For example, 5 files with 3 queued shows 3 and 2. The return value then lets the caller
    // close the form if the form still exists.
    refuse(QStringLiteral("已有%1个文件加入上传队列，其余%2个文件未能加入，请稍后重新提交！")
               .arg(queued)
               .arg(files.size() - queued));
    return !self.isNull();
}

QString UploadForm::makeCacheDir()
{
    // The user code names a folder: one plain piece or nothing is made.
    if (!TempFolder::isPlainName(m_userCode))
        return QString();
    const QString folder = QCoreApplication::applicationDirPath()
                           + QStringLiteral("/../Data/%1/cache/%2/upload/%3/")
                                 .arg(m_userCode, m_moduleId,
                                      QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")));
    // The folder ends in "/", so file names are appended directly. Two calls within the same
    // second share the folder.
    return QDir().mkpath(folder) ? folder : QString();
}

QStringList UploadForm::splitSegmentFile(const QString &path)
{
    const QString folder = makeCacheDir();
    // Both failures are reported, each in its own box, before the split gives up.
    if (folder.isEmpty())
        refuse(QStringLiteral("创建缓存目录失败"));
    QFile source(path);
    const bool readable = source.open(QIODevice::ReadOnly | QIODevice::Text);
    if (!readable)
        refuse(QStringLiteral("文件读取失败"));
    if (folder.isEmpty() || !readable)
        return {};

    // Users' segment files come from Windows machines; the files written here use the same codec.
    QTextStream in(&source);
    in.setCodec("GBK");
    QStringList files;
    QString line;
    while (in.readLineInto(&line)) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        // The line names a file: one plain piece, or the split ends here.
        QFile part(folder + line + QStringLiteral(".txt"));
        if (!TempFolder::isPlainName(line) || !part.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            refuse(QStringLiteral("创建缓存文件失败"));
            return {};
        }
        QTextStream out(&part);
        out.setCodec("GBK");
        out << line;
        out.flush();
        part.close();
        // part.fileName() is the full path given to the constructor.
        files << part.fileName();
    }
    return files;
}

QStringList UploadForm::extractArchive(const QString &path)
{
    const QString folder = makeCacheDir();
    if (folder.isEmpty()) {
        refuse(QStringLiteral("创建缓存目录失败"));
        return {};
    }
    // Every member lands flat in the folder; what fails shows as no text file below.
    ArchiveProgram::unpack(QFileInfo(path).absoluteFilePath(), folder, QProcess::nullDevice());
    QStringList files;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        if (isText(entry))
            files << entry.absoluteFilePath();
    }
    if (files.isEmpty())
        refuse(QStringLiteral("压缩包无法解压或者没有包含有效的TXT文件"));
    return files;
}

void UploadForm::refuse(const QString &text)
{
    ServerMessage::critical(this, QStringLiteral("提示"), text);
}

} // namespace checktabs
