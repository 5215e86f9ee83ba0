#pragma once

#include <QMainWindow>

namespace Ui {
class MainWindow;
}

namespace numchk {
class SegmentUpdate;
}

// The installer's only window: a busy bar while the segment update thread checks the base
// segment version and installs a newer one. It closes itself when the thread has finished.
// However the window closes, the thread is stopped and waited for first, so the process
// never ends under a running update.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

protected:
    void closeEvent(QCloseEvent *event) override;

public slots:
    // Stops, waits for and deletes the update thread, then closes the window.
    void killme();

private:
    void stopUpdate();

    Ui::MainWindow *ui;
    numchk::SegmentUpdate *m_update;
};
