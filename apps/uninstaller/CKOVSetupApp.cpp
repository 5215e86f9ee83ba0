#include "CKOVSetupApp.h"

#include "CKOVSetupDlg.h"
#include "CUninstallConfirmDialog.h"

#include <QMessageBox>
#include <QThread>

namespace {

constexpr int kStartDelayMs = 1000;

} // namespace

CKOVSetupApp::CKOVSetupApp(const QString &programPath)
    : m_programPath(programPath)
    , m_lock(QStringLiteral("Halvane"))
{
}

void CKOVSetupApp::InitInstance()
{
    // Gives the client that started the uninstall time to end.
    QThread::msleep(kStartDelayMs);

    // A lock that cannot be made at all does not stop the uninstall.
    if (m_lock.tryLock() == SingleInstanceLock::HeldElsewhere) {
        QMessageBox::warning(nullptr, QStringLiteral("Halvane"),
                             QStringLiteral("请关闭所有Halvane窗口，然后重试。"), QMessageBox::Ok);
        return;
    }

    CUninstallConfirmDialog confirm;
    if (confirm.exec() != QDialog::Accepted)
        return;

    CKOVSetupDlg progress(confirm.deleteUserData() != 0, m_programPath);
    progress.exec();
}
