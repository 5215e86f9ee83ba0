#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace checktabs {

// The form of a check module's "上传数据" dialog: hands a number file or a segment file to
// the module's upload queue, one row (task type 1, state 0) per file. With the several-tasks
// option ticked, a segment file is split into one file per segment and a number archive is
// unpacked, both into a cache folder of the user's data folder ("<program>/../Data/<user
// code>/cache/<module>/upload/<yyyyMMddhhmmss>/"), never removed here. Refusals are message
// boxes titled "提示". Graphical thread only; unpacking blocks it (at most 30 s).
class UploadForm : public QWidget
{
    Q_OBJECT

public:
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

protected:
    struct Widgets
    {
        QLineEdit *filePath;
        QLineEdit *memo;
        QRadioButton *segments;
        // The several-tasks option; null where the module has none.
        QCheckBox *multiTask;
    };

    explicit UploadForm(QWidget *parent);

    // Called by the subclass once its form is set up. moduleId: the queue's module id.
    // archiveNotice: a chosen archive is announced as merged into one file after the upload.
    void bind(const Widgets &widgets, const QString &moduleId, bool archiveNotice = false);

private:
    bool queueUpload(const QString &path, const QString &fileType, bool multiTask, const QString &memo);
    QString makeCacheDir();
    QStringList splitSegmentFile(const QString &path);
    QStringList extractArchive(const QString &path);
    void refuse(const QString &text);

    Widgets m_widgets{};
    QString m_moduleId;
    bool m_archiveNotice = false;
    QString m_userCode;
    QString m_clientID;
};

} // namespace checktabs
