#pragma once

#include <core/engine/FileCompareType.h>
#include <core/engine/ImportReport.h>

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class NumberListModel;
class QEventLoop;
class QMovie;
class QThread;

namespace Ui {
class DialogFileCompare;
}

// The workbench's tool for whole number files: compares two files into two or three result
// files, or integrates several files into one, in the chosen result folder. The results are
// listed; selected ones can be joined into the workbench's source list (joinSource()).
//
// One task at a time. Each task imports its files with ImportProxy, then lets FileCompare
// write the results, waiting for each worker in a local event loop inside the button's slot;
// meanwhile every task button is refused, and the dialog cannot be closed.
class DialogFileCompare : public QDialog
{
    Q_OBJECT

public:
    explicit DialogFileCompare(QWidget *parent = nullptr);
    ~DialogFileCompare() override;

    // The numbers the page already holds, in units of 10000.
    void setPageLoad(int load);

signals:
    void joinSource(const QStringList &files);

protected:
    void closeEvent(QCloseEvent *event) override;

public slots:
    // Escape while a task runs is refused like the close.
    void reject() override;

private slots:
    void on_primaryPB_clicked();
    void on_augPB_clicked();
    void on_addFilePB_clicked();
    void on_delFilePB_clicked();
    void on_export2PB_clicked();
    void on_export3PB_clicked();
    void on_integrationPB_clicked();
    void on_joinButton_clicked();
    void on_setDirPB_clicked();

    void onNumberBuilt(NumberListModel *model);
    void onFetchFileProgressMaxUpdated(int max);
    void onFetchFileProgressUpdated(int current);
    void onImportFileProgressMaxUpdated(int max);
    void onImportFileProgressUpdated(int current);
    void onCompareFileProgressMaxUpdated(int max);
    void onCompareProgressUpdated(int current);
    void onIntegrateFileProgressMaxUpdated(int max);
    void onIntegrateProgressUpdated(int current);
    void onFileWriteFailed(const QString &message);
    void onFileRenamed(const QString &message);
    void onFileCompared(const QStringList &resultList);
    void onFileIntegrated(const QStringList &resultList);

private:
    friend class tst_DialogFileCompare;

    QString getOpenFileName();
    QStringList getOpenFileNames();
    // The start folder of the file choosers: the stored import folder, or the desktop.
    static QString importFolder();

    bool checkThreadFinished();
    bool checkCompareFiles();
    bool checkCurrentSystemAvailable(const QStringList &paths);
    void calcFileShares();
    // Imports each file of m_files into a model of its own; false when one delivered none.
    bool fetchFiles();
    // Imports all files of m_files into one model; false when it delivered none.
    bool importFiles();
    // Tells the user of the task's files that could not be read or held no number; false when
    // the dialog went meanwhile.
    bool reportUnreadFiles();
    void startCompare(FileCompareType type);
    void startIntegrate();
    void compare(FileCompareType type);

    // Starts worker and waits in a local event loop (m_loop while it runs) for its result, or
    // for the end of its thread; then waits for the thread and deletes the worker. False when
    // the dialog was destroyed meanwhile: the caller must not touch it then.
    bool runWorker(QThread *worker);
    void clearModels();
    // Completion: results listed, task ended, then the user told.
    void finishTask(const QStringList &resultList, const QString &doneText);
    // Models freed, bar at 0, animation hidden, idle again.
    void endTask();
    void setProgress(double value);

    Ui::DialogFileCompare *m_ui;
    bool m_idle = true;
    QMovie *m_workingMovie;
    QList<NumberListModel *> m_models;
    NumberListModel *m_emptyModel;
    QStringList m_files;
    int m_fetchMax = 0;
    int m_importMax = 0;
    QList<int> m_fileShares;
    int m_builtCount = 0;
    int m_baseShare = 60;
    int m_compareShare = 40;
    int m_integrateShare = 30;
    int m_compareMax = 0;
    int m_integrateMax = 0;
    int m_pageLoad = 0;
    // The message of a result file that could not be written in the running task.
    QString m_writeFailure;
    // The running task's files of the user's that went beside their names.
    QStringList m_renamed;
    // What the running task's imports read of its files.
    ImportReport m_importReport;
    QThread *m_worker = nullptr;
    QEventLoop *m_loop = nullptr;
};
