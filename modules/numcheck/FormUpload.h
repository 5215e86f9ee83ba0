#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

namespace Ui {
class FormUpload;
}

// Hands a number file or a segment file to the upload queue of the number-check module:
// one queued row (module "bzjc", state 0) per file. In multi-task mode a segment file is
// split into one file per segment and a number archive is unpacked, both into a cache
// folder of the user's data folder ("<program>/../Data/<user code>/cache/bzjc/upload/
// <yyyyMMddhhmmss>/"), never removed here. Refusals are message boxes titled "提示".
// Graphical thread only; unpacking blocks it (at most 30 s).
class FormUpload : public QWidget
{
    Q_OBJECT

public:
    explicit FormUpload(QWidget *parent = nullptr);
    ~FormUpload() override;

    void setUserCode(QString userCode);
    void setClientID(QString clientId);
    // Empties the path and the memo; the path is set only through the open button.
    void clearInput();

signals:
    void dataUpdated();
    void buttonCloseClicked();

private slots:
    void on_pushButtonClose_clicked();
    void on_pushButtonSubmit_clicked();
    void on_pushButtonOpen_clicked();

private:
    bool queueUpload(const QString &path, const QString &fileType, const QString &taskMode,
                     const QString &memo);
    QString makeCacheDir();
    QStringList splitSegmentFile(const QString &path);
    QStringList extractArchive(const QString &path);
    void addUploadRows(const QStringList &files, const QString &fileType, const QString &memo);
    void refuse(const QString &text);

    Ui::FormUpload *ui;
    QString m_userCode;
    QString m_clientID;
};
