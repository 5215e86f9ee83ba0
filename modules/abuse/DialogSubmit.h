#pragma once

#include <shared/checktabs/SubmitDialog.h>

namespace Ui {
class DialogSubmit;
}

// The anti-abuse "上传数据" dialog around its FormUpload. Created on the stack by the upload
// tab for one exec().
class DialogSubmit : public checktabs::SubmitDialog
{
    Q_OBJECT

public:
    explicit DialogSubmit(QWidget *parent = nullptr);
    ~DialogSubmit() override;

    void setUserCode(QString userCode);

private:
    Ui::DialogSubmit *ui;
};
