#pragma once

#include <shared/checktabs/UploadTab.h>

namespace Ui {
class FormBzjcUpload;
}

// The upload list of a number-check page: the queue rows of module "bzjc", the page's client
// id and the signed-on provider user. Only uploads that have ended may be deleted.
class FormBzjcUpload : public checktabs::UploadTab
{
    Q_OBJECT

public:
    explicit FormBzjcUpload(QWidget *parent = nullptr);
    ~FormBzjcUpload() override;

public slots:
    void setClientName(QString name);
    void setClientID(QString clientID);

protected:
    checktabs::SubmitDialog *makeSubmitDialog() override;

private:
    friend class tst_FormNumCheck;

    Ui::FormBzjcUpload *ui;
    QString m_clientName;
};
