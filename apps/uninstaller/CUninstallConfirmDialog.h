#pragma once

#include <QDialog>

namespace Ui {
class CUninstallConfirmDialog;
}

// Asks whether to uninstall and whether the user's data files go too. Accepted by "卸载";
// "取消", Escape and the close button reject it.
class CUninstallConfirmDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CUninstallConfirmDialog(QWidget *parent = nullptr);
    ~CUninstallConfirmDialog() override;

    // 1 while the box is checked (its start state), 0 once it was unchecked.
    int deleteUserData() const { return m_deleteUserData; }

private slots:
    void on_checkBoxDeleteUserData_clicked(bool checked);

private:
    Ui::CUninstallConfirmDialog *m_ui;
    int m_deleteUserData = 1;
};
