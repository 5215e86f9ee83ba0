#pragma once

#include <shared/checktabs/FinishedTab.h>

#include <QList>
#include <QString>

class QLabel;

namespace numchk {
class NumChkLink;
}

namespace Ui {
class FormBzjcFinished;
}

// The "下载数据" tab of a number-check page: the finished check batches of the provider
// account, with the result statistics of the selected batch (ten categories) and the
// downloads of result files, once released. The provider's name leads the proposed names.
class FormBzjcFinished : public checktabs::FinishedTab
{
    Q_OBJECT

public:
    explicit FormBzjcFinished(QWidget *parent = nullptr);
    ~FormBzjcFinished() override;

    void setClientID(QString clientID);
    void setClientName(QString name);
    void setHost(QString host, QString port);

protected:
    TaskReading finishedTasks(const QString &userCode, const QString &isdeliver) const override;
    Result fetchResult(const QString &taskId, const QString &loginKey) override;
    void abortFetch() override;
    QString cachePath(const QString &taskId) override;
    bool setCachePath(const QString &taskId, const QString &path) override;
    QStringList cacheFolders(const QString &taskId) const override;
    QString namePrefix() const override;
    void showStatistics(int row) override;
    void clearStatistics() override;
    void adjustCell(const QString &key, const QString &value, QVariant *display,
                    Qt::Alignment *alignment) const override;
    bool archiveFiles(const QString &archivePath, const QStringList &files) override;

private:
    friend class tst_FormNumCheck;

    // One result category of the statistics panel.
    struct Category
    {
        QLabel *bar;
        QLabel *sample;
        QLabel *text;
        QString defaultText;
        int picture;
    };

    void initStatistics();
    void showResultStatistics(const QString &resulttj);

    Ui::FormBzjcFinished *ui;
    QString m_clientID;
    QString m_clientName;
    QString m_host;
    QString m_port;
    numchk::NumChkLink *m_numChk = nullptr;
    QList<Category> m_categories;
};
