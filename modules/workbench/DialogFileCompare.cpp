/*
 * Runs number-file tasks one at a time: it compares two files into two or three result files,
 * integrates a list of files, and joins selected results into the page. checkThreadFinished claims
 * the dialog by clearing m_idle. Every path that stops before a worker finishes sets m_idle back,
 * so that close, Escape and the next task become possible again. Files first load through
 * ImportProxy workers into NumberListModel models. A FileCompare worker then reads those models.
 * runWorker runs each worker in a local event loop, which a result signal or the thread's end
 * quits. The progress bar gives loading m_baseShare points and the second stage the rest.
 */
#include "DialogFileCompare_p.h"
#include "ui_DialogFileCompare.h"

#include <base/DebugLine.h>
#include <core/engine/FileCompare.h>
#include <core/engine/ImportProxy.h>
#include <core/engine/NumberListModel.h>
#include <database/KOVDataBase.h>
#include <shared/common/EnterKey.h>
#include <shared/common/ModalFileDialog.h>
#include <shared/common/ServerMessage.h>
#include <shared/common/StartFolder.h>

#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QMovie>
#include <QPointer>

namespace {

// Checked as total bytes / 130048 + page load <= 1500. With a page load of 500, files totalling
// 130,048,000 bytes give 1000 + 500 and pass; one more full unit fails.
constexpr qint64 kBytesPerUnit = 130048;
constexpr qint64 kMaxLoad = 1500;

const char kTextFiles[] = "Text Files (*.txt)";

} // namespace

DialogFileCompare::DialogFileCompare(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::DialogFileCompare)
{
    m_ui->setupUi(this);
    m_ui->exportDirEdit->setText(StartFolder::forExport());
    m_ui->exportDirEdit->setReadOnly(true);
    m_ui->primaryEdit->setReadOnly(true);
    m_ui->augEdit->setReadOnly(true);
    m_ui->lblProgress->hide();
    // Runs continuously, but is seen only while lblProgress is shown during a task.
    m_workingMovie = new QMovie(QStringLiteral(":/working.gif"));
    m_ui->lblProgress->setMovie(m_workingMovie);
    m_workingMovie->start();
    // Passed to every ImportProxy and owned by the dialog until its destruction.
    m_emptyModel = new NumberListModel;
    // No button is auto-default, so that Enter in a path field or a list presses none.
    EnterKey::pressesButtons(this);
}

// Destroyed while waiting for a worker, this deletes the worker and quits the loop, and runWorker
// then returns without touching any member.
DialogFileCompare::~DialogFileCompare()
{
    // Gone while waiting for a worker (its owner closed): stop the worker before the models
    // it reads, and let the waiting slot return.
    delete m_worker;
    if (m_loop)
        m_loop->quit();
    clearModels();
    delete m_ui;
    delete m_workingMovie;
    delete m_emptyModel;
    DebugLine::write(QStringLiteral("DialogFileComapre Destroyed."));
}

void DialogFileCompare::setPageLoad(int load)
{
    // Added to the size of the files in every capacity check.
    m_pageLoad = load;
}

void DialogFileCompare::closeEvent(QCloseEvent *event)
{
    // While a task runs, closing is refused with a message, and the dialog stays open.
    if (m_idle) {
        QDialog::closeEvent(event);
        return;
    }
    ServerMessage::information(this, QStringLiteral("提示"),
                             QStringLiteral("任务很快结束，请等待任务结束后再关闭本窗口！"));
    event->ignore();
}

void DialogFileCompare::reject()
{
    // Escape would end exec() while a slot still waits for its worker.
    if (m_idle) {
        QDialog::reject();
        return;
    }
    ServerMessage::information(this, QStringLiteral("提示"),
                             QStringLiteral("任务很快结束，请等待任务结束后再关闭本窗口！"));
}

QString DialogFileCompare::importFolder()
{
    return StartFolder::forImport();
}

QString DialogFileCompare::getOpenFileName()
{
    const QString file = ModalFileDialog::openFileName(this, QStringLiteral("打开"), importFolder(),
                                                       QLatin1String(kTextFiles));
    if (file.isEmpty())
        return QString();
    // The folder of the chosen file becomes the start folder of the next open dialog.
    StartFolder::rememberImport(QFileInfo(file).absolutePath());
    return file;
}

QStringList DialogFileCompare::getOpenFileNames()
{
    const QStringList files = ModalFileDialog::openFileNames(this, QStringLiteral("打开"), importFolder(),
                                                             QLatin1String(kTextFiles));
    if (!files.isEmpty())
        StartFolder::rememberImport(QFileInfo(files.first()).absolutePath());
    return files;
}

void DialogFileCompare::on_primaryPB_clicked()
{
    const QString file = getOpenFileName();
    if (!file.isEmpty())
        m_ui->primaryEdit->setText(file);
}

void DialogFileCompare::on_augPB_clicked()
{
    const QString file = getOpenFileName();
    if (!file.isEmpty())
        m_ui->augEdit->setText(file);
}

void DialogFileCompare::on_addFilePB_clicked()
{
    // Empty when the dialog went while the files were chosen.
    const QStringList files = getOpenFileNames();
    if (!files.isEmpty())
        m_ui->listWidget1->addItems(files);
}

void DialogFileCompare::on_delFilePB_clicked()
{
    // Deleting a list item removes it from the list, so this drops every selected path.
    qDeleteAll(m_ui->listWidget1->selectedItems());
}

void DialogFileCompare::on_setDirPB_clicked()
{
    const QString folder = ModalFileDialog::existingDirectory(this, QStringLiteral("设定目录"),
                                                              m_ui->exportDirEdit->text());
    // A cancelled folder dialog keeps the current export folder and the remembered one.
    if (folder.isEmpty())
        return;
    m_ui->exportDirEdit->setText(folder);
    StartFolder::rememberExport(folder);
}

bool DialogFileCompare::checkThreadFinished()
{
    // Claiming the dialog here makes a second click during a task show the waiting message instead
    // of starting again.
    if (m_idle) {
        m_idle = false;
        return true;
    }
    ServerMessage::information(this, QStringLiteral("提示"),
                             QStringLiteral("当前任务暂未结束，请等待当前任务结束后再执行下一操作"));
    return false;
}

bool DialogFileCompare::checkCompareFiles()
{
    const QString primary = m_ui->primaryEdit->text();
    const QString auxiliary = m_ui->augEdit->text();
    // The two paths are compared as text only.
    if (!primary.isEmpty() && !auxiliary.isEmpty() && primary != auxiliary)
        return true;
    // Idle before the box, which the dialog may not outlive.
    m_idle = true;
    ServerMessage::critical(this, QStringLiteral("提示"),
                          primary.isEmpty() || auxiliary.isEmpty()
                              ? QStringLiteral("要比较的文件不能为空!")
                              : QStringLiteral("要比较的文件必须是不同的文件!"));
    return false;
}

bool DialogFileCompare::checkCurrentSystemAvailable(const QStringList &paths)
{
    qint64 bytes = 0;
    for (const QString &path : paths)
        bytes += QFileInfo(path).size();
    // Integer division drops any remainder below one unit before the sum is compared.
    if (bytes / kBytesPerUnit + m_pageLoad <= kMaxLoad)
        return true;
    m_idle = true;
    ServerMessage::critical(this, QStringLiteral("提示"),
                          QStringLiteral("您要处理的号码已经超过系统处理能力!"));
    return false;
}

void DialogFileCompare::calcFileShares()
{
    double total = 0;
    // Only the loading stage of a comparison uses these shares.
    for (const QString &file : qAsConst(m_files))
        total += QFileInfo(file).size();
    m_fileShares.clear();
    for (const QString &file : qAsConst(m_files)) {
        // Empty files share the import points equally.
        const double share = total > 0 ? QFileInfo(file).size() * m_baseShare / total
                                       : double(m_baseShare) / m_files.size();
        m_fileShares.append(int(share));
    }
}

void DialogFileCompare::on_export2PB_clicked()
{
    compare(FileCompareIntoTwoFiles);
}

void DialogFileCompare::on_export3PB_clicked()
{
    compare(FileCompareIntoThreeFiles);
}

void DialogFileCompare::compare(FileCompareType type)
{
    // The claim comes first, so a busy dialog never reaches the file check, which would mark it
    // idle.
    if (!checkThreadFinished() || !checkCompareFiles())
        return;
    m_files = QStringList{m_ui->primaryEdit->text(), m_ui->augEdit->text()};
    if (!checkCurrentSystemAvailable(m_files))
        return;
    // Loading the two files fills the bar to 60; the comparison fills the remaining 40.
    m_baseShare = 60;
    m_compareShare = 40;
    // Cleared so that messages from an earlier task cannot appear in this task's result.
    m_writeFailure.clear();
    m_renamed.clear();
    m_ui->lblProgress->show();
    calcFileShares();
    // A false result means either the dialog is gone or the task has already been ended, so
    // nothing more is done here.
    if (fetchFiles() && reportUnreadFiles())
        startCompare(type);
}

void DialogFileCompare::on_integrationPB_clicked()
{
    if (!checkThreadFinished())
        return;
    m_files.clear();
    // The files are taken in list order, which is the order their models and the integration
    // receive them.
    for (int row = 0; row < m_ui->listWidget1->count(); ++row)
        m_files.append(m_ui->listWidget1->item(row)->text());
    if (m_files.isEmpty()) {
        // An empty list releases the claim silently.
        m_idle = true;
        return;
    }
    if (!checkCurrentSystemAvailable(m_files))
        return;
    // The single import fills the bar to 70; the integration fills the last 30.
    m_baseShare = 70;
    m_integrateShare = 30;
    m_writeFailure.clear();
    m_renamed.clear();
    m_ui->lblProgress->show();
    if (importFiles() && reportUnreadFiles())
        startIntegrate();
}

void DialogFileCompare::on_joinButton_clicked()
{
    if (!checkThreadFinished())
        return;
    QStringList files;
    // Only result files selected in the second list are joined, and the same capacity check
    // applies to them.
    for (const QListWidgetItem *item : m_ui->listWidget2->selectedItems())
        files.append(item->text());
    if (files.isEmpty()) {
        m_idle = true;
        return;
    }
    if (!checkCurrentSystemAvailable(files))
        return;
    emit joinSource(files);
    // Idle before close(), since closeEvent refuses to close a busy dialog.
    m_idle = true;
    close();
}

bool DialogFileCompare::fetchFiles()
{
    clearModels();
    m_builtCount = 0;
    m_importReport = ImportReport();
    // One worker per file, run in turn, so model i belongs to file i, and m_builtCount tells the
    // progress slot whose share is loading.
    for (int i = 0; i < m_files.size(); ++i) {
        auto *proxy = new ImportProxy(m_emptyModel);
        proxy->setFetchList(QStringList{m_files.at(i)});
        proxy->setBuildType(NumberBuildFromNumberFile);
        connect(proxy, &ImportProxy::numberBuilt, this, &DialogFileCompare::onNumberBuilt);
        connect(proxy, &ImportProxy::progressMaxUpdated, this,
                &DialogFileCompare::onFetchFileProgressMaxUpdated);
        connect(proxy, &ImportProxy::progressUpdated, this, &DialogFileCompare::onFetchFileProgressUpdated);
        if (!runWorker(proxy))
            return false;
        // A worker that ended without adding exactly this file's model ends the task.
        if (m_models.size() != i + 1) {
            endTask();
            return false;
        }
    }
    return true;
}

bool DialogFileCompare::importFiles()
{
    clearModels();
    m_builtCount = 0;
    m_importReport = ImportReport();
    // A single worker reads every file; the load succeeds if at least one model arrived.
    auto *proxy = new ImportProxy(m_emptyModel);
    proxy->setFetchList(m_files);
    proxy->setBuildType(NumberBuildFromNumberFile);
    connect(proxy, &ImportProxy::numberBuilt, this, &DialogFileCompare::onNumberBuilt);
    connect(proxy, &ImportProxy::progressMaxUpdated, this, &DialogFileCompare::onImportFileProgressMaxUpdated);
    connect(proxy, &ImportProxy::progressUpdated, this, &DialogFileCompare::onImportFileProgressUpdated);
    if (!runWorker(proxy))
        return false;
    if (m_models.isEmpty()) {
        endTask();
        return false;
    }
    return true;
}

bool DialogFileCompare::reportUnreadFiles()
{
    // Empty when every file was read, so the task continues without a box.
    const QString message = m_importReport.message();
    if (message.isEmpty())
        return true;
    const QPointer<DialogFileCompare> self(this);
    ServerMessage::warning(this, QStringLiteral("提示"), message);
    // False only when the dialog was destroyed during the warning; the task goes on after a read
    // warning.
    return bool(self);
}

void DialogFileCompare::startCompare(FileCompareType type)
{
    auto *compare = new FileCompare(m_files, type);
    // The models are handed over in file order, primary file first.
    compare->setModel(m_models);
    compare->setExportDir(m_ui->exportDirEdit->text());
    connect(compare, &FileCompare::progressUpdated, this, &DialogFileCompare::onCompareProgressUpdated);
    connect(compare, &FileCompare::progressMaxUpdated, this, &DialogFileCompare::onCompareFileProgressMaxUpdated);
    connect(compare, &FileCompare::fileWriteFailed, this, &DialogFileCompare::onFileWriteFailed);
    connect(compare, &FileCompare::fileRenamed, this, &DialogFileCompare::onFileRenamed);
    connect(compare, &FileCompare::fileCompared, this, &DialogFileCompare::onFileCompared);
    // Still busy after a normal return means the worker ended without its result signal, whose
    // handler would have ended the task, so it is ended here.
    if (runWorker(compare) && !m_idle)
        endTask();
}

void DialogFileCompare::startIntegrate()
{
    auto *integrate = new FileCompare(m_files, FileCompareIntegrate);
    integrate->setModel(m_models);
    integrate->setExportDir(m_ui->exportDirEdit->text());
    connect(integrate, &FileCompare::progressUpdated, this, &DialogFileCompare::onIntegrateProgressUpdated);
    connect(integrate, &FileCompare::progressMaxUpdated, this,
            &DialogFileCompare::onIntegrateFileProgressMaxUpdated);
    connect(integrate, &FileCompare::fileWriteFailed, this, &DialogFileCompare::onFileWriteFailed);
    connect(integrate, &FileCompare::fileRenamed, this, &DialogFileCompare::onFileRenamed);
    connect(integrate, &FileCompare::fileIntegrated, this, &DialogFileCompare::onFileIntegrated);
    if (runWorker(integrate) && !m_idle)
        endTask();
}

bool DialogFileCompare::runWorker(QThread *worker)
{
    // The loop lives on this stack, so that the dialog may go while it runs.
    QEventLoop loop;
    const QPointer<DialogFileCompare> self(this);
    // Stored so that the destructor and the result slots can reach the running worker and its
    // loop.
    m_worker = worker;
    m_loop = &loop;
    // A worker that ends without its result must not leave the dialog waiting.
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start(QThread::InheritPriority);
    loop.exec();
    // The dialog was destroyed during the loop; its destructor already deleted the worker, so no
    // member is touched.
    if (!self)
        return false;
    // Cleared before the worker is deleted, so the destructor cannot delete it a second time.
    m_loop = nullptr;
    m_worker = nullptr;
    KOVDataBase::waitFor(worker);
    // Only import workers carry a read report; reports from several files are appended into one.
    if (auto *proxy = qobject_cast<ImportProxy *>(worker))
        m_importReport.append(proxy->report());
    delete worker;
    return true;
}

void DialogFileCompare::onNumberBuilt(NumberListModel *model)
{
    // From here the dialog owns the model, and clearModels deletes it.
    m_models.append(model);
    ++m_builtCount;
    // The first model ends the wait in runWorker.
    if (m_loop)
        m_loop->quit();
}

void DialogFileCompare::onFetchFileProgressMaxUpdated(int max)
{
    m_fetchMax = max;
}

void DialogFileCompare::onFetchFileProgressUpdated(int current)
{
    // The guard skips a zero maximum and progress reported after every file has been built.
    if (m_fetchMax <= 0 || m_builtCount >= m_fileShares.size())
        return;
    int done = 0;
    for (int i = 0; i < m_builtCount; ++i)
        done += m_fileShares.at(i);
    // With shares 45 and 15, one file built and 100 of 200 read, this gives 100 × 15 / 200 + 45 =
    // 52.5, and the bar shows 52.
    setProgress(double(current) * m_fileShares.at(m_builtCount) / m_fetchMax + done);
}

void DialogFileCompare::onImportFileProgressMaxUpdated(int max)
{
    m_importMax = max;
}

void DialogFileCompare::onImportFileProgressUpdated(int current)
{
    if (m_importMax > 0)
        setProgress(double(current) * m_baseShare / m_importMax);
}

void DialogFileCompare::onCompareFileProgressMaxUpdated(int max)
{
    m_compareMax = max;
}

void DialogFileCompare::onCompareProgressUpdated(int current)
{
    if (m_compareMax > 0)
        setProgress(double(current) * m_compareShare / m_compareMax + m_baseShare);
}

void DialogFileCompare::onIntegrateFileProgressMaxUpdated(int max)
{
    m_integrateMax = max;
}

void DialogFileCompare::onIntegrateProgressUpdated(int current)
{
    if (m_integrateMax > 0)
        setProgress(double(current) * m_integrateShare / m_integrateMax + m_baseShare);
}

void DialogFileCompare::onFileWriteFailed(const QString &message)
{
    // Only the latest write failure is kept, and it turns the result into an error box.
    m_writeFailure = message;
}

void DialogFileCompare::onFileRenamed(const QString &message)
{
    // Every rename is kept and listed below the first line of the result.
    m_renamed.append(message);
}

void DialogFileCompare::onFileCompared(const QStringList &resultList)
{
    finishTask(resultList, QStringLiteral("文件比对完成。"));
}

void DialogFileCompare::onFileIntegrated(const QStringList &resultList)
{
    finishTask(resultList, QStringLiteral("文件整合完成！"));
}

void DialogFileCompare::finishTask(const QStringList &resultList, const QString &doneText)
{
    // The loop quits first, so runWorker continues once this slot returns.
    if (m_loop)
        m_loop->quit();
    m_ui->listWidget2->addItems(resultList);
    // Ended before the modal box, so the dialog is idle and closable while the box shows.
    endTask();
    // Copied to locals and cleared, so the box needs no member, and the next task starts without
    // these messages.
    const QString failure = m_writeFailure;
    const QStringList renamed = m_renamed;
    m_writeFailure.clear();
    m_renamed.clear();
    if (failure.isEmpty())
        ServerMessage::information(this, QStringLiteral("结果"), (QStringList{doneText} + renamed).join(QLatin1Char('\n')));
    else
        ServerMessage::critical(this, QStringLiteral("错误"), (QStringList{failure} + renamed).join(QLatin1Char('\n')));
}

void DialogFileCompare::endTask()
{
    // Every exit from a task passes through here, which frees its models and releases the claim.
    clearModels();
    m_idle = true;
    m_ui->progressBar->setValue(0);
    m_ui->lblProgress->hide();
}

void DialogFileCompare::clearModels()
{
    for (NumberListModel *model : qAsConst(m_models)) {
        // Each model is emptied and then deleted, because the dialog owns every model it received.
        model->clear();
        delete model;
    }
    m_models.clear();
}

void DialogFileCompare::setProgress(double value)
{
    // Fractions are truncated, so 52.5 shows as 52.
    m_ui->progressBar->setValue(int(value));
}
