#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class DialogChangePass;
}

// Changes the password of the signed-on account. "更改" checks the fields and sends the
// change (waiting in a local event loop); only a successful change closes the dialog.
class DialogChangePass : public QDialog
{
    Q_OBJECT

public:
    explicit DialogChangePass(QWidget *parent = nullptr);
    ~DialogChangePass() override;

    void setUserHash(const QString &userHash);

private slots:
    void on_buttonBox_accepted();

private:
    Ui::DialogChangePass *m_ui;
    QString m_userHash;
};
