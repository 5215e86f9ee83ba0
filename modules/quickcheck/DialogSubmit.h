#pragma once

#include <shared/checktabs/SubmitDialog.h>

#include <QMap>
#include <QString>

class FormUpload;

namespace Ui {
class DialogSubmit;
}

// The quick check's "上传数据" dialog around its FormUpload: accepted when a file was
// queued, rejected by "取消" or the close button. Built by the task tab for one exec().
class DialogSubmit : public checktabs::SubmitDialog
{
    Q_OBJECT

public:
    explicit DialogSubmit(QWidget *parent = nullptr);
    ~DialogSubmit() override;

    void setAccountInfo(QMap<QString, QString> accountInfo);

private:
    Ui::DialogSubmit *ui;
    FormUpload *m_formUpload;
};
