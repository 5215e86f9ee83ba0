#pragma once

#include <shared/common/AccountState.h>

#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

class BatchFolder;
class QModelIndex;
class QMovie;

namespace Ui {
class FormShkjFree;
}
namespace vorn {
class VornLink2;
}

// The tab of the user's self-selected tasks, read from the local task table: filters, check
// marks that follow the selection, the local delete, "查看" (the pack dialog preset from a
// task) and the result downloads, of one task or of the checked tasks into one archive.
//
// Graphical thread only; the downloads' service calls and dialogs run local event loops in
// which reloads of the table may arrive.
class FormShkjFree : public QWidget
{
    Q_OBJECT

public:
    explicit FormShkjFree(QWidget *parent = nullptr);
    ~FormShkjFree() override;

public slots:
    void setAccountInfo(QMap<QString, QString> info);
    // Reloads the list from the local table.
    void onDataUpdated();
    // The filter: "0" all, "1" downloaded, "2" not downloaded.
    QString getIsDown() const;

signals:
    void rowButtonClicked(QString type, QString data);
    // After a successful single download.
    void dataDownload();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_radioButtonAll_clicked();
    void on_radioButtonDown_clicked();
    void on_radioButtonNoDown_clicked();
    void on_pushButtonQuery_clicked();
    void on_pushButtonDel_clicked();
    void on_pushButtonBatchDown_clicked();
    void on_checkBox_clicked();
    void on_tableWidget_clicked(const QModelIndex &index);
    void on_tableWidget_itemSelectionChanged();
    void onButtonClicked();
    void onButtonDownloadClicked();

private:
    friend class tst_FormShkjFree;

    // One task as the downloads need it, taken from the cells' raw values.
    struct Task
    {
        int row = -1;
        QString ssid;
        QString insertTime;
        QString province;
        QString city;
        QString updateDays;
        QString needNum;
        QString rpNum;
        QString dealStatus;
    };

    void initVariables();
    void initUI();
    void showNoData();
    void showLoading();
    void loadTasks();
    void fillTable(const QMultiMap<QString, QString> &rows);
    void fillTaskRow(int row, const QMap<QString, QString> &values);
    Task taskAt(int row) const;

    void downloadTask(const QString &ssid);
    QString chooseSavePath(const QString &name);
    // The save dialog's proposal for a file name made of outside values.
    QString proposal(const QString &fileName) const;
    void downloadResultFile(const QString &path, const Task &task);
    // unmarked counts the tasks whose file was saved but whose downloaded mark was not stored.
    QString downloadResultToFolder(const BatchFolder &folder, const Task &task, const QString &userHash,
                                   int *unmarked);
    // Marks the task downloaded; false when that was not stored.
    bool markDownloaded(const QString &ssid);
    // The service's check and the download; the decoded file, or false after a message.
    // The calls go out with userHash, the sign-on that asked; false once that sign-on ended.
    bool fetchResult(const Task &task, const QString &userHash, QByteArray *content, QString *fileName);
    bool signOnChanged(const QString &userHash) const;
    bool zipFiles(const QString &zipPath, const QStringList &files);
    QString exportFolder() const;

    Ui::FormShkjFree *ui;
    QMap<QString, QString> m_accountInfo;
    QStringList m_keys;
    QStringList m_headers;
    AccountState::State m_serviceState = AccountState::NotSignedOn;
    vorn::VornLink2 *m_vorn = nullptr;
    QMovie *m_movie = nullptr;
};
