#pragma once

#include <QWidget>

class QHBoxLayout;
class QProgressBar;

namespace checktabs {

// The progress cell of the check modules' upload lists and task monitors: one bar for both
// phases of a check. The tables create a new bar for every redraw and hand it to the table.
class XProgressBar : public QWidget
{
    Q_OBJECT

public:
    explicit XProgressBar(QWidget *parent = nullptr);
    ~XProgressBar() override;

    // state 0-2: "上传：n%" with class "upload"; 3: "检测：n%" with class "check"; any other
    // (negative ones included, the test is unsigned): "n%" with class "normal". The class is
    // set on the inner bar, which the style sheet selects on.
    void setProgress(int state, int percent);

private:
    QHBoxLayout *m_layout;
    QProgressBar *m_bar;
};

} // namespace checktabs
