#pragma once

#include <shared/checktabs/SubmitDialog.h>

namespace Ui {
class DialogSubmit;
}

// The number check's "上传数据" dialog around its FormUpload. Created on the stack by the
// upload list for one exec().
class DialogSubmit : public checktabs::SubmitDialog
{
    Q_OBJECT

public:
    explicit DialogSubmit(QWidget *parent = nullptr);
    ~DialogSubmit() override;

    void setUserCode(QString userCode);
    void setClientID(QString clientId);

private:
    Ui::DialogSubmit *ui;
};
