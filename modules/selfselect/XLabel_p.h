#pragma once

#include <QLabel>

// A label with a small red badge over its upper left part that shows a count: nothing
// below 1, the count up to 9, "9+" above.
class XLabel : public QLabel
{
    Q_OBJECT

public:
    explicit XLabel(QWidget *parent = nullptr);

    void setCount(int count);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_count = 0;
};
