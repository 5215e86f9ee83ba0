#pragma once

#include <QDialog>
#include <QMap>
#include <QString>

class FormUpload;

namespace Ui {
class DialogSubmit;
}

// The modal dialog "上传数据" around FormUpload: accepted when a file was queued, rejected by
// "取消" or the close button. Built by the task tab for one exec().
class DialogSubmit : public QDialog
{
    Q_OBJECT

public:
    explicit DialogSubmit(QWidget *parent = nullptr);
    ~DialogSubmit() override;

    void setAccountInfo(QMap<QString, QString> accountInfo);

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
