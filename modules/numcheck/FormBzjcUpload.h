#pragma once

#include <QMap>
#include <QMultiMap>
#include <QString>
#include <QStringList>
#include <QWidget>

class QMovie;
class QTableWidget;

namespace Ui {
class FormBzjcUpload;
}

// The upload list of a number-check page: the queue rows of module "bzjc", the page's client
// id and the signed-on provider user. Files are queued through the submit dialog; uploads
// that have ended can be ticked and deleted, and each row shows what the service answered.
class FormBzjcUpload : public QWidget
{
    Q_OBJECT

public:
    explicit FormBzjcUpload(QWidget *parent = nullptr);
    ~FormBzjcUpload() override;

public slots:
    void setAccountInfo(QMap<QString, QString> info);
    void setClientName(QString name);
    void setClientID(QString clientID);
    void onPushButtonViewsClicked();
    void onDataUpdated();
    void on_checkBox_clicked();
    void on_pushButtonAddFile_clicked();
    void on_pushButtonDel_clicked();
    void on_tableWidget_cellDoubleClicked(int row, int column);

private:
    friend class tst_FormNumCheck;

    void showNoData();
    void showLoading();
    bool checkServiceState(int state);
    void refreshTable();
    void fillTable(QTableWidget *table, const QStringList &keys, const QMultiMap<QString, QString> &rows,
                   int count);
    void setCell(QTableWidget *table, int row, int column, const QString &key, const QString &value,
                 const QMap<QString, QString> &rowMap);
    void showRowResponse(int row);

    Ui::FormBzjcUpload *ui;
    QString m_clientName;
    QString m_clientID;
    QMap<QString, QString> m_accountInfo;
    QMovie *m_workingMovie;
    QMovie *m_fetchMovie;
    QStringList m_columnKeys;
    QStringList m_columnTitles;
    int m_accountState = 1;
};
