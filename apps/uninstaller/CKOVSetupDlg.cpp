/*
 * Runs the uninstall on an UninstallThread started on the first show and turns the status codes it
 * posts into the label, the bar and the close button. A code of 100 or more is a failure shown
 * with its number, and Finished closes the dialog after kCloseDelayMs. m_running decides whether
 * closeEvent asks before quitting, and stopWorker asks the thread to stop and waits for it, from
 * both closeEvent and the destructor.
 */
#include "CKOVSetupDlg.h"
#include "ui_CKOVSetupDlg.h"

#include "AppIcon.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QTimer>

namespace {

constexpr int kCloseDelayMs = 1000;

} // namespace

CKOVSetupDlg::CKOVSetupDlg(bool deleteUserData, const QString &programPath, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
              | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_ui(new Ui::CKOVSetupDlg)
{
    m_ui->setupUi(this);
    setFixedSize(size());
    setWindowIcon(AppIcon::icon());
    // The close button stays hidden until a failure code shows it.
    m_ui->pushButtonClose->hide();
    connect(m_ui->pushButtonClose, &QPushButton::clicked, this, &QDialog::accept);

    m_record.programPath = programPath;
    m_record.deleteUserData = deleteUserData;
}

CKOVSetupDlg::~CKOVSetupDlg()
{
    stopWorker();
    delete m_ui;
}

void CKOVSetupDlg::reject()
{
    // Escape goes through close(), so it meets the same question in closeEvent as the window's
    // close button.
    close();
}

void CKOVSetupDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // showEvent also runs when the dialog is shown again after being minimised; the m_worker check
    // starts only one worker.
    if (m_worker)
        return;
    m_running = true;
    m_ui->labelStatus->setText(QStringLiteral("正在卸载..."));
    // A range of 0 to 0 turns the bar into a busy indicator with no percentage.
    m_ui->progressBar->setRange(0, 0);
    m_worker = new UninstallThread(m_record, this);
    connect(m_worker, &UninstallThread::statusPosted, this, &CKOVSetupDlg::onUninstallStatus,
            Qt::QueuedConnection);
    m_worker->start();
}

void CKOVSetupDlg::closeEvent(QCloseEvent *event)
{
    if (m_running
            && QMessageBox::question(this, QStringLiteral("提示"),
                                     QStringLiteral("Halvane安装程序尚未完成。确定要退出吗？ "),
                                     QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        event->ignore();
        return;
    }
    m_ui->labelStatus->setText(QStringLiteral("用户取消..."));
    m_running = false;
    stopWorker();
    // accept() ends the dialog's exec only after the worker has been waited for.
    accept();
    event->accept();
}

void CKOVSetupDlg::onUninstallStatus(int code)
{
    // Codes 100 and above are failures; lower codes other than Finished change nothing here.
    if (code >= 100) {
        m_ui->labelStatus->setText(
                QStringLiteral("安装程序发生内部错误，错误代码%1，请与软件提供商联系。").arg(code));
        m_ui->progressBar->hide();
        m_ui->pushButtonClose->show();
        m_running = false;
    } else if (code == UninstallThread::Finished) {
        m_ui->labelStatus->setText(QStringLiteral("卸载顺利完成！"));
        m_running = false;
        m_ui->progressBar->hide();
        QTimer::singleShot(kCloseDelayMs, this, &QDialog::accept);
    }
}

void CKOVSetupDlg::stopWorker()
{
    if (!m_worker)
        return;
    m_worker->requestStop();
    m_worker->wait();
}
