#pragma once

#include <QDialog>

namespace Ui {
class DialogSubmitResponseDetail;
}

namespace quickcheck {

// The service's answer to a submitted number file: date, time, counts of valid, invalid and
// limited numbers, the result and the numbers filtered out, which "复制" puts on the
// clipboard. Built on the stack, filled once with setResponse(), run with exec().
class DialogSubmitResponseDetail : public QDialog
{
    Q_OBJECT

public:
    explicit DialogSubmitResponseDetail(QWidget *parent = nullptr);
    ~DialogSubmitResponseDetail() override;

    // The caption of the third count: "限制号码总数：" unless a module counts other numbers
    // there (black-listed ones).
    void setThirdCountCaption(const QString &caption);
    // Line 1: date at 1, time at 12, result from 22 (cut before "["); the counts are the digit
    // runs of line 2 (or of line 1's result); lines 3 on are the filtered numbers. Escaped
    // "\r\n" pairs count as line breaks.
    void setResponse(QString text);

public slots:
    void onCopy();

private:
    Ui::DialogSubmitResponseDetail *ui;
};

} // namespace quickcheck
