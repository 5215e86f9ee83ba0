#pragma once

#include <shared/checktabs/UploadForm.h>

#include <QMap>
#include <QString>

class QTimer;

namespace vorn {
class VornLink2;
}

namespace Ui {
class FormUpload;
}

// The upload form of the quick check (module "shkj"), which also shows once per
// setAccountInfo how much of the day's quota is used. The quota request blocks in the
// service client's loop.
class FormUpload : public checktabs::UploadForm
{
    Q_OBJECT

public:
    explicit FormUpload(QWidget *parent = nullptr);
    ~FormUpload() override;

    // Stores the account map and fills the quota line shortly after.
    void setAccountInfo(QMap<QString, QString> accountInfo);

private slots:
    void onTimeOut();

private:
    Ui::FormUpload *ui;
    QMap<QString, QString> m_accountInfo;
    QTimer *m_quotaTimer;
    // The quota call waiting now, if any: the form's end and a change of account end it.
    vorn::VornLink2 *m_quotaCall = nullptr;
};
