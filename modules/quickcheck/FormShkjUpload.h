#pragma once

#include <shared/common/AccountState.h>

#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

class QMovie;
class QTableWidget;

namespace Ui {
class FormShkjUpload;
}

// The signed-in user's quick-check upload queue (upload rows of module "shkj"): state,
// type, name, submit time, progress and the service's answer of each file; ticked uploads
// that have ended can be deleted. The host hands it every account map and calls
// onDataUpdated() when the queue changed. Graphical thread.
class FormShkjUpload : public QWidget
{
    Q_OBJECT
    friend class tst_FormShkjUpload;

public:
    explicit FormShkjUpload(QWidget *parent = nullptr);
    ~FormShkjUpload() override;

public slots:
    void setAccountInfo(QMap<QString, QString> accountInfo);
    void onPushButtonViewsClicked();
    void onDataUpdated();
    void on_checkBox_clicked();
    void on_pushButtonDel_clicked();
    void on_tableWidget_cellDoubleClicked(int row, int column);

private:
    void initVariables();
    void initTable();
    void showNoData(QTableWidget *table);
    void showLoading(QTableWidget *table);
    void fillTable(QTableWidget *table, const QStringList &keys, const QMultiMap<QString, QString> &rows,
                   int rowCount);
    void setUploadCell(QTableWidget *table, int row, int column, const QString &key, const QString &value,
                       const QMap<QString, QString> &record);
    void showRowDetail(int row);

    Ui::FormShkjUpload *ui;
    QMap<QString, QString> m_accountInfo;
    QMovie *m_working = nullptr;
    QMovie *m_loading = nullptr;
    QStringList m_keys;
    QStringList m_headers;
    AccountState::State m_serviceState = AccountState::NotSignedOn;
};
