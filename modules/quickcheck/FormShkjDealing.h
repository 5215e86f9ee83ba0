#pragma once

#include <shared/common/AccountState.h>

#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

class QMovie;
class QTableWidget;

namespace Ui {
class FormShkjDealing;
}

// "检测状态监控": the signed-in user's quick-check tasks still being processed (records of
// deal status "0" of the older record table), with query code, submit time, number count,
// seconds taken and the submitted file's name. The host hands it every account map and calls
// onDataUpdated() when the records changed. Graphical thread.
class FormShkjDealing : public QWidget
{
    Q_OBJECT
    friend class tst_FormShkjDealing;

public:
    explicit FormShkjDealing(QWidget *parent = nullptr);
    ~FormShkjDealing() override;

public slots:
    void setAccountInfo(QMap<QString, QString> accountInfo);
    void onDataUpdated();

private:
    void initVariables();
    void initTable();
    void showNoData(QTableWidget *table);
    void showLoading(QTableWidget *table);
    void fillTable(QTableWidget *table, const QStringList &keys, const QMultiMap<QString, QString> &rows,
                   int rowCount);
    void setTaskCell(QTableWidget *table, int row, int column, const QString &key, const QString &value,
                     const QMap<QString, QString> &record);

    Ui::FormShkjDealing *ui;
    QMap<QString, QString> m_accountInfo;
    QMovie *m_loading = nullptr;
    QStringList m_keys;
    QStringList m_headers;
    AccountState::State m_serviceState = AccountState::NotSignedOn;
};
