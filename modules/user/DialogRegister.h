#pragma once

#include "kovuser_global.h"

#include <QDialog>
#include <QString>

class QLineEdit;
class QMovie;
class XValidateLabel;

namespace Ui {
class DialogRegister;
}

// The registration dialog: checks each field as the user leaves it (right or wrong mark),
// proposes the e-mail from the QQ number, checks the captcha and registers at the account
// service. The call waits in a local event loop of the graphical thread.
class KOVUSER_EXPORT DialogRegister : public QDialog
{
    Q_OBJECT

public:
    explicit DialogRegister(QWidget *parent = nullptr);
    ~DialogRegister() override;

    // Checks every field and, when all hold, registers; closes the dialog on success.
    void reg();
    void genValidateCode();

    // The field checks, run when a field loses the focus; each marks its field.
    void on_lineEditUserID_lostFocus();
    void on_lineEditUserPwd_lostFocus();
    void on_lineEditUserPwd2_lostFocus();
    void on_lineEditQQ_lostFocus();
    void on_lineEditEmail_lostFocus();
    void on_lineEditValidateCode_lostFocus();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_pushButtonRegister_clicked();
    void on_lineEditQQ_textChanged(const QString &text);
    void on_pushButtonRefresh_clicked();

private:
    void mark(QLineEdit *field, bool right);
    bool userCodeAllowed() const;

    Ui::DialogRegister *m_ui;
    QMovie *m_movie;
    QString m_rightStyle;
    QString m_wrongStyle;
    XValidateLabel *m_validateLabel;
};
