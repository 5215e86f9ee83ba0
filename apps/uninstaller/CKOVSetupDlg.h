#pragma once

#include "UninstallThread.h"

#include <QDialog>

namespace Ui {
class CKOVSetupDlg;
}

// The progress dialog: runs the uninstall in its worker thread from the moment it is first
// shown, with a busy bar, and shows how it ended. A finished uninstall closes the dialog a
// second later; a failure shows its code and waits for "关闭". Closing while the uninstall runs
// asks first, then stops the worker and waits for it, so the program never ends mid-deletion.
class CKOVSetupDlg : public QDialog
{
    Q_OBJECT

public:
    CKOVSetupDlg(bool deleteUserData, const QString &programPath, QWidget *parent = nullptr);
    ~CKOVSetupDlg() override;

    bool isRunning() const { return m_running; }

public slots:
    // Escape closes as the close button does.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private slots:
    void onUninstallStatus(int code);

private:
    void stopWorker();

    Ui::CKOVSetupDlg *m_ui;
    UninstallThread::Record m_record;
    UninstallThread *m_worker = nullptr;
    bool m_running = false;
};
