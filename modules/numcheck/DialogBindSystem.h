#pragma once

#include <QDialog>
#include <QString>

#include <functional>

namespace Ui {
class DialogBindSystem;
}

// "开通服务": gives the signed-on user a service of the page's provider, by opening a new
// provider account or by binding an existing one behind a local four-digit code. Each
// request waits in a local event loop; a success closes the dialog and sets serviceIsOpen().
class DialogBindSystem : public QDialog
{
    Q_OBJECT

public:
    explicit DialogBindSystem(QWidget *parent = nullptr);
    ~DialogBindSystem() override;

    void setSysRegInfo(QString sysCode, QString userHash);
    bool serviceIsOpen() const { return m_serviceOpen; }
    void genValidateCode();

    // Tests draw the code themselves; a null source is the random generator (0 to 9998).
    static void setCodeSource(std::function<int()> source);

private slots:
    void on_pushButtonRegService_clicked();
    void on_pushButtonBindService_clicked();

private:
    Ui::DialogBindSystem *ui;
    QString m_sysCode;
    QString m_userHash;
    bool m_serviceOpen = false;
};
