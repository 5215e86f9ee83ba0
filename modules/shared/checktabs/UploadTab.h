#pragma once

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
    void on_pushButtonAddFile_clicked();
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
        // Ticks come back also when no row was selected before the redraw.
        bool ticksWithoutSelection = false;
    };

    explicit UploadTab(QWidget *parent);
    ~UploadTab() override;

    // Called by the subclass once its form is set up.
    void bind(QTableWidget *table, QCheckBox *tickAll, const Settings &settings);
    // The user code the queue rows carry.
    virtual QString userCode() const;
    // The module's submit dialog, a child of this tab, given the account's user code.
    virtual SubmitDialog *makeSubmitDialog() = 0;

    Settings m_settings;
    QMap<QString, QString> m_accountInfo;
    int m_accountState = 1;

private:
    void showNoData();
    void showLoading();
    void refreshTable();
    void fillTable(const QMultiMap<QString, QString> &rows, int count);
    void showRowResponse(int row);

    QTableWidget *m_table = nullptr;
    QCheckBox *m_tickAll = nullptr;
    QStringList m_columnKeys;
    QMovie *m_workingMovie;
    QMovie *m_fetchMovie;
};

} // namespace checktabs
