#pragma once

#include <QDialog>

class FormUpload;

namespace Ui {
class DialogSubmit;
}

// The modal dialog "上传数据" around FormUpload: dataUpdated() when a file was queued, then
// it closes. Created on the stack by the upload tab for one exec().
class DialogSubmit : public QDialog
{
    Q_OBJECT

public:
    explicit DialogSubmit(QWidget *parent = nullptr);
    ~DialogSubmit() override;

    void setUserCode(QString userCode);

signals:
    void dataUpdated();

public slots:
    void onDataUpdated();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Ui::DialogSubmit *ui;
    FormUpload *m_formUpload;
};
