#pragma once

#include <QDialog>

class QMovie;

namespace Ui {
class DialogUpdateSeg;
}

namespace numchk {
class SegmentUpdate;
}

// Checks the installed segment database against the number-check service and installs a
// newer base version, showing the progress with a text and a state picture. Made hidden by
// the main window, which shows it when a newer version is found; closing only hides it, and a
// running check goes on. The first check starts with the dialog.
class DialogUpdateSeg : public QDialog
{
    Q_OBJECT

public:
    explicit DialogUpdateSeg(QWidget *parent = nullptr);
    // Waits for a running check to end: an installation is never left half done.
    ~DialogUpdateSeg() override;

    // Refreshes the version line and starts a check unless one is running.
    void checkSegVersion();

signals:
    // After every report that the database is current, and at the end of every check.
    void segUpdated();
    void segNewVersionFound();

private slots:
    void onProgressUpdated(QString msg, int code);
    void onFinished();
    void onNewNumber();
    void on_pushButtonChkSegVersion_clicked();
    void on_pushButtonHide_clicked();

private:
    void showVersion();

    Ui::DialogUpdateSeg *ui;
    numchk::SegmentUpdate *m_update;
    bool m_checking = false;
    QMovie *m_movie;
};
