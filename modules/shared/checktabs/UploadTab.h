#pragma once

#include <shared/common/TaskTable.h>

#include <shared/common/XProgressBar.h>

#include <QMap>
#include <QMultiMap>
#include <QString>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QMovie;
class QTableWidget;

namespace checktabs {

class SubmitDialog;

// The upload list of a check module's page: the queue rows of the module, its client id and
// the signed-on user. Files are queued through the module's submit dialog; ticked rows are
// deleted as the module's rule allows, and each row shows what the service answered. Ticks
// and the selection are kept by file id across redraws.
class UploadTab : public QWidget
{
    Q_OBJECT

public slots:
    void setAccountInfo(QMap<QString, QString> info);
    void onDataUpdated();
    void on_checkBox_clicked();
    // The add-file button ("pushButtonAddFile", when the form has one) queues files.
    void addFile();
    void on_pushButtonDel_clicked();
    void onPushButtonViewsClicked();
    void on_tableWidget_cellDoubleClicked(int row, int column);

protected:
    struct Settings
    {
        // Queue module id and client id of the rows.
        QString moduleId;
        QString clientId;
        // The service's calls carry the sign-on's login key, not the provider account's.
        bool signOnKey = false;
        // Only rows whose upload has ended may be deleted.
        bool deleteEndedOnly = false;
        // A redraw the user caused (a delete, a file queued) focuses the table.
        bool focusOnUserRedraw = true;
        TaskTable::Sorting sorting;
        // The columns: the queue row's keys (file id first, the state second), their titles with
        // one more for the "查看" buttons, and the widths.
        QStringList columnKeys{QStringLiteral("fileid"),    QStringLiteral("uploadstate"), QStringLiteral("filetype"),
                               QStringLiteral("filename"),  QStringLiteral("filepath"),    QStringLiteral("memo"),
                               QStringLiteral("srvrtime"),  QStringLiteral("percent"),     QStringLiteral("rtnmsg"),
                               QStringLiteral("rtndetail"), QStringLiteral("optstatus"),   QStringLiteral("isverify"),
                               QStringLiteral("tftime")};
        QStringList titles{QString(),
                           QStringLiteral("状态"),
                           QStringLiteral("文件类型"),
                           QStringLiteral("文件名"),
                           QStringLiteral("文件路径"),
                           QStringLiteral("备注"),
                           QStringLiteral("提交时间"),
                           QStringLiteral("上传进度"),
                           QStringLiteral("返回信息"),
                           QStringLiteral("返回详情"),
                           QStringLiteral("服务端操作状态"),
                           QString(),
                           QString(),
                           QStringLiteral("返回详情")};
        QList<int> widths{20, 30, 70, 175, 0, 0, 130, 170, 0, 0, 0, 0, 0, 79};
        XProgressBar::CheckLook checkLook = XProgressBar::CheckLook::Percent;
        // The third count's caption in the answer's detail dialog (these modules count blacklisted
        // numbers where the quick check counts limited ones); empty: the dialog's own.
        QString thirdCountCaption = QStringLiteral("黑名单号码总数：");
    };

    explicit UploadTab(QWidget *parent);
    ~UploadTab() override;

    // Called by the subclass once its form is set up.
    void bind(QTableWidget *table, QCheckBox *tickAll, const Settings &settings);
    // The user code the queue rows carry.
    virtual QString userCode() const;
    // The module's submit dialog, a child of this tab, given the account's user code; a form
    // with an add-file button gives one.
    virtual SubmitDialog *makeSubmitDialog();

    Settings m_settings;
    QMap<QString, QString> m_accountInfo;
    int m_accountState = 1;

private:
    void showNoData();
    void showLoading();
    // byUser: the user caused it (Settings::focusOnUserRedraw).
    void refreshTable(bool byUser);
    void fillTable(const QMultiMap<QString, QString> &rows, int count);
    void showRowResponse(int row);

    QTableWidget *m_table = nullptr;
    QCheckBox *m_tickAll = nullptr;
    QMovie *m_workingMovie;
    QMovie *m_fetchMovie;
};

} // namespace checktabs
