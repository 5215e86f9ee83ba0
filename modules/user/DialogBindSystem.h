#pragma once

#include "kovuser_global.h"

#include <QDialog>
#include <QString>

namespace Ui {
class DialogBindSystem;
}

// Attaches a number-check provider service to the signed-on account: opens a new account
// at the provider, or binds an existing one after a local verification code. Each request
// waits in a local event loop; a success closes the dialog and sets serviceIsOpen().
class KOVUSER_EXPORT DialogBindSystem : public QDialog
{
    Q_OBJECT

public:
    explicit DialogBindSystem(QWidget *parent = nullptr);
    ~DialogBindSystem() override;

    void setSysRegInfo(QString sysCode, QString userHash);
    void genValidateCode();
    bool serviceIsOpen() const;

private slots:
    void on_pushButtonRegService_clicked();
    void on_pushButtonBindService_clicked();

private:
    // Tells the user how the request answered (empty: no connection); a success closes the
    // dialog with the service open. False when the dialog went while a box was up.
    template <class Response>
    bool reportReply(const QString &reply, const QString &success);

    Ui::DialogBindSystem *m_ui;
    QString m_sysCode;
    QString m_userHash;
    bool m_open = false;
};
