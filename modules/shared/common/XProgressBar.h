#pragma once

#include <QWidget>

class QHBoxLayout;
class QProgressBar;

// The progress cell of the check modules' upload lists and task monitors: one bar for both
// phases of a check. The tables create a new bar for every redraw and hand it to the table.
// The quick check shows no percentage once a file is submitted: its bar turns busy.
class XProgressBar : public QWidget
{
    Q_OBJECT

public:
    // How the bar shows states from 3 on.
    enum class CheckLook {
        Percent, // 3: "检测：n%", class "check"; above 3 as any other state
        Busy     // a busy bar of class "check", for good: value and text stay
    };

    explicit XProgressBar(QWidget *parent = nullptr, CheckLook checkLook = CheckLook::Percent);
    ~XProgressBar() override;

    // state 0-2: "上传：n%" with class "upload"; 3 (and more, busy): as the check look says;
    // any other (negative ones included, the test is unsigned): "n%" with class "normal". The
    // class is set on the inner bar, which the style sheet selects on.
    void setProgress(int state, int percent);

private:
    QHBoxLayout *m_layout;
    QProgressBar *m_bar;
    CheckLook m_checkLook;
};
