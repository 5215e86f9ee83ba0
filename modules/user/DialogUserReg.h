#pragma once

#include "FormDefaultUserReg.h"
#include "FormNumberCheckUser.h"
#include "kovuser_global.h"

#include <QDialog>

namespace Ui {
class DialogUserReg;
}

// The registration chooser: a new-user page and two provider pages, one shown at a time.
// The page choice is hidden, so the dialog shows the new-user page.
class KOVUSER_EXPORT DialogUserReg : public QDialog
{
    Q_OBJECT

public:
    explicit DialogUserReg(QWidget *parent = nullptr);
    ~DialogUserReg() override;

    void showDefaultRegUI();
    void showTessalyRegUI();
    void showDunmereRegUI();

private slots:
    void on_radioButtonDefault_clicked();
    void on_radioButtonDunmere_clicked();
    void on_radioButtonTessaly_clicked();
    void onCloseDialog();

private:
    Ui::DialogUserReg *m_ui;
    FormDefaultUserReg m_defaultPage;
    FormNumberCheckUser m_tessalyPage;
    FormNumberCheckUser m_dunmerePage;
};
