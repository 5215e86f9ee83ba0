#pragma once

#include <QDialog>

namespace Ui {
class DialogSubmitResponseDetail;
}

// The service's detailed answer to a submitted number file: date and time, the counts of
// valid, invalid and limited numbers, the result, and the filtered numbers, which "复制" puts
// on the clipboard. Built on the stack, filled once with setResponse(), run with exec().
class DialogSubmitResponseDetail : public QDialog
{
    Q_OBJECT

public:
    explicit DialogSubmitResponseDetail(QWidget *parent = nullptr);
    ~DialogSubmitResponseDetail() override;

    void setResponse(QString text);

private slots:
    void onCopy();

private:
    Ui::DialogSubmitResponseDetail *ui;
};
