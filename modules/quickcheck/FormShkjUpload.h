#pragma once

#include <shared/checktabs/UploadTab.h>

namespace Ui {
class FormShkjUpload;
}

// The signed-in user's quick-check upload queue (upload rows of module "shkj"): state,
// type, name, submit time, progress and the service's answer of each file; ticked uploads
// that have ended can be deleted. The host hands it every account map and calls
// onDataUpdated() when the queue changed. Graphical thread.
class FormShkjUpload : public checktabs::UploadTab
{
    Q_OBJECT
    friend class tst_FormShkjUpload;

public:
    explicit FormShkjUpload(QWidget *parent = nullptr);
    ~FormShkjUpload() override;

private:
    Ui::FormShkjUpload *ui;
};
