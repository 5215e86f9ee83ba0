#pragma once

#include <QWidget>

class QHBoxLayout;
class QProgressBar;

// The progress cell of a quick-check upload row: (upload state, percent) becomes the bar's
// value, text and style class ("upload" while uploading, a busy "check" once submitted,
// "normal" after a failure), which the application style sheet colours.
class XProgressBar : public QWidget
{
    Q_OBJECT

public:
    explicit XProgressBar(QWidget *parent = nullptr);
    ~XProgressBar() override;

    void setProgress(int state, int percent);

private:
    QProgressBar *m_bar;
    QHBoxLayout *m_layout;
};
