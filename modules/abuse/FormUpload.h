#pragma once

#include <shared/checktabs/UploadForm.h>

namespace Ui {
class FormUpload;
}

// The upload form of the anti-abuse module: one row of module "wool", no client id, and the empty
// text for a missing user code (a NULL would never match a queue query). The file itself
// is checked when it is sent.
class FormUpload : public checktabs::UploadForm
{
    Q_OBJECT

public:
    explicit FormUpload(QWidget *parent = nullptr);
    ~FormUpload() override;

private:
    Ui::FormUpload *ui;
};
