#include "FormUpload.h"
#include "ui_FormUpload.h"

#include "constants.h"

#include <base/DebugLine.h>
#include <core/ArchiveProgram.h>
#include <database/KOVDataBase.h>
#include <database/TempFolder.h>
#include <shared/numcheck/ImportFiles.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTextStream>

namespace {

const char kNumberFile[] = "1";
const char kSegmentFile[] = "2";
const char kSingleTask[] = "1";
const char kMultiTask[] = "2";
const char kTaskType[] = "1";
constexpr qint64 kMegabyte = 1048576;
constexpr qint64 kSegmentLimitMb = 1;

bool isText(const QFileInfo &file)
{
    return file.suffix().toLower() == QLatin1String("txt");
}

} // namespace

FormUpload::FormUpload(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FormUpload)
{
    ui->setupUi(this);
    clearInput();
}

FormUpload::~FormUpload()
{
    delete ui;
    DebugLine::write(QStringLiteral("FormNumchk.FormUpload Destroyed."));
}

void FormUpload::setUserCode(QString userCode)
{
    m_userCode = userCode;
}

void FormUpload::setClientID(QString clientId)
{
    m_clientID = clientId;
}

void FormUpload::clearInput()
{
    ui->lineEditFilePath->clear();
    ui->lineEditMemo->clear();
    ui->lineEditFilePath->setReadOnly(true);
}

void FormUpload::on_pushButtonClose_clicked()
{
    emit buttonCloseClicked();
}

void FormUpload::on_pushButtonOpen_clicked()
{
    const QString path = numcheckshared::ImportFiles::chooseUploadFile(this);
    if (path.isEmpty())
        return;
    clearInput();
    ui->lineEditFilePath->setText(path);
}

void FormUpload::on_pushButtonSubmit_clicked()
{
    const QString path = ui->lineEditFilePath->text();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        refuse(QStringLiteral("文件不存在！"));
        return;
    }
    const QString fileType = QLatin1String(ui->radioButtonSeg->isChecked() ? kSegmentFile : kNumberFile);
    const QString taskMode = QLatin1String(ui->checkBoxMultiTask->isChecked() ? kMultiTask : kSingleTask);
    if (!queueUpload(path, fileType, taskMode, ui->lineEditMemo->text()))
        return;
    emit dataUpdated();
    emit buttonCloseClicked();
}

bool FormUpload::queueUpload(const QString &path, const QString &fileType, const QString &taskMode,
                             const QString &memo)
{
    const QFileInfo file(path);
    QStringList files;
    if (taskMode == QLatin1String(kSingleTask)) {
        files << path;
    } else if (fileType == QLatin1String(kSegmentFile)) {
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
    if (files.isEmpty()) {
        refuse(QStringLiteral("您选择多任务模式，但无法对文件进行拆分，请检查文件格式是否有效"));
        return false;
    }
    addUploadRows(files, fileType, memo);
    return true;
}

QString FormUpload::makeCacheDir()
{
    // The user code names a folder: one plain piece or nothing is made.
    if (!TempFolder::isPlainName(m_userCode))
        return QString();
    const QString folder = QCoreApplication::applicationDirPath()
                           + QStringLiteral("/../Data/%1/cache/%2/upload/%3/")
                                 .arg(m_userCode, QLatin1String(NumCheckConstants::ModuleId),
                                      QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")));
    return QDir().mkpath(folder) ? folder : QString();
}

QStringList FormUpload::splitSegmentFile(const QString &path)
{
    const QString folder = makeCacheDir();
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
        files << part.fileName();
    }
    return files;
}

QStringList FormUpload::extractArchive(const QString &path)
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

void FormUpload::addUploadRows(const QStringList &files, const QString &fileType, const QString &memo)
{
    for (const QString &file : files) {
        KOVDataBase::addFileUpload(QLatin1String(NumCheckConstants::ModuleId), m_clientID, m_userCode,
                                   QFileInfo(file).fileName(), file, fileType,
                                   QLatin1String(kTaskType), memo);
    }
}

void FormUpload::refuse(const QString &text)
{
    QMessageBox::critical(this, QStringLiteral("提示"), text);
}
