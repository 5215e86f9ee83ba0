#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace Ui {
class FormDefaultUserReg;
}

// The new-user page of the registration chooser: live checks with a tip beside each field,
// a local verification code, and registration at the account service as the registration
// dialog does it; closeRegDialog() follows a successful registration.
class FormDefaultUserReg : public QWidget
{
    Q_OBJECT

public:
    explicit FormDefaultUserReg(QWidget *parent = nullptr);
    ~FormDefaultUserReg() override;

signals:
    void closeRegDialog();

private slots:
    void on_pushButtonRegister_clicked();
    void on_pushButtonMore_clicked();
    void on_lineEditUserID_textChanged(const QString &text);
    void on_lineEditUserPwd_textChanged(const QString &text);
    void on_lineEditUserPwd2_textChanged(const QString &text);
    // The register button passes "fromclick": the check then leaves the e-mail alone.
    void on_lineEditQQ_textChanged(const QString &text);
    void on_lineEditValidateCode_textChanged(const QString &text);
    void on_lineEditEmail_textChanged(const QString &text);

private:
    void setTip(QLabel *tip, bool good, const QString &message = QString());
    void genValidateCode();

    Ui::FormDefaultUserReg *m_ui;
    QString m_errorStyle;
    QString m_normalStyle;
};
