#pragma once

#include <shared/checktabs/UploadTab.h>

namespace Ui {
class FormWoolUpload;
}

// The upload list of the anti-abuse page: the user's queue rows of module "wool" (no client
// id). Ticked rows are deleted in any state.
class FormWoolUpload : public checktabs::UploadTab
{
    Q_OBJECT

public:
    explicit FormWoolUpload(QWidget *parent = nullptr);
    ~FormWoolUpload() override;

protected:
    QString userCode() const override;
    checktabs::SubmitDialog *makeSubmitDialog() override;

private:
    Ui::FormWoolUpload *ui;
};
