#pragma once

#include <shared/checktabs/UploadForm.h>

namespace Ui {
class FormUpload;
}

// The upload form of the number-check module (module "bzjc"), with the several-tasks option.
class FormUpload : public checktabs::UploadForm
{
    Q_OBJECT

public:
    explicit FormUpload(QWidget *parent = nullptr);
    ~FormUpload() override;

private:
    Ui::FormUpload *ui;
};
