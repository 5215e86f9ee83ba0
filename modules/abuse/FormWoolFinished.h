#pragma once

#include <shared/checktabs/FinishedTab.h>

class QLabel;

namespace Ui {
class FormWoolFinished;
}

namespace wool {
class WoolLink;
}

// The tab "下载数据" of the anti-abuse page: the user's finished tasks, with the statistics
// panel of the selected task (normal, abnormal and unknown numbers, their shares and bars of
// up to the panel's 650 pixels) and the result downloads. A result counts as downloaded only
// once its cached copy is made. The destructor cancels a download in progress.
class FormWoolFinished : public checktabs::FinishedTab
{
    Q_OBJECT

public:
    explicit FormWoolFinished(QWidget *parent = nullptr);
    ~FormWoolFinished() override;

protected:
    TaskReading finishedTasks(const QString &userCode, const QString &isdeliver) const override;
    Result fetchResult(const QString &taskId, const QString &loginKey) override;
    void abortFetch() override;
    QString cachePath(const QString &taskId) override;
    bool setCachePath(const QString &taskId, const QString &path) override;
    QString namePrefix() const override;
    // Statistics of the row: total in column 6, normal, abnormal and unknown in 8 to 10.
    void showStatistics(int row) override;
    void clearStatistics() override;
    bool archiveFiles(const QString &archivePath, const QStringList &files) override;

private:
    void initStatistics();
    void showCounts(int total, int normal, int abnormal, int unknown);
    bool zipFiles(const QString &zipPath, const QStringList &files);

    Ui::FormWoolFinished *ui;
    wool::WoolLink *m_woolLink = nullptr;
};
