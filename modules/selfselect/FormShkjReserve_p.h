#pragma once

#include <shared/common/AccountState.h>

#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

class QModelIndex;
class QMovie;

namespace Ui {
class FormShkjReserve;
}
namespace vorn {
class VornLink2;
}

// The tab of the user's region reservations, fetched from the service: check marks that
// follow the selection, the delete, and "选择实号" (the pack dialog preset to the region).
// Graphical thread only; the service calls block in a local event loop.
class FormShkjReserve : public QWidget
{
    Q_OBJECT

public:
    explicit FormShkjReserve(QWidget *parent = nullptr);
    ~FormShkjReserve() override;

public slots:
    void setAccountInfo(QMap<QString, QString> info);
    // Fetches the list again.
    void onDataUpdated();

signals:
    void rowButtonClicked(QString type, QString data);
    void dataDownload();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_pushButton_clicked();
    void on_pushButtonDel_clicked();
    void on_checkBox_clicked();
    void on_tableWidget_clicked(const QModelIndex &index);
    void on_tableWidget_itemSelectionChanged();
    void onButtonClicked();

private:
    friend class tst_FormShkjReserve;

    void initVariables();
    void initUI();
    void showNoData();
    void showLoading();
    void refreshReservations();
    void fillTable(const QMultiMap<QString, QString> &rows);
    void fillCell(int row, int column, const QMap<QString, QString> &values);

    Ui::FormShkjReserve *ui;
    QMap<QString, QString> m_accountInfo;
    QStringList m_keys;
    QStringList m_headers;
    AccountState::State m_serviceState = AccountState::NotSignedOn;
    vorn::VornLink2 *m_vorn = nullptr;
    QMovie *m_loading = nullptr;
    QMovie *m_working = nullptr;
};
