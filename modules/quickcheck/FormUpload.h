#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

class QTimer;

namespace Ui {
class FormUpload;
}

// Queues one number or segment file of the signed-in user for the quick check (an upload row
// of module "shkj" in state 0), and shows once per setAccountInfo how much of the day's
// quota is used. Graphical thread; the quota request blocks in the service client's loop.
class FormUpload : public QWidget
{
    Q_OBJECT

public:
    explicit FormUpload(QWidget *parent = nullptr);
    ~FormUpload() override;

    // Stores the account map and fills the quota line shortly after.
    void setAccountInfo(QMap<QString, QString> accountInfo);

signals:
    void dataUpdated();
    void buttonCloseClicked();

private slots:
    void on_pushButtonOpen_clicked();
    void on_pushButtonSubmit_clicked();
    void on_pushButtonClose_clicked();
    void onTimeOut();

private:
    void resetFields();

    Ui::FormUpload *ui;
    QMap<QString, QString> m_accountInfo;
    QTimer *m_quotaTimer;
};
