#pragma once

#include <shared/common/AccountState.h>

#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

class QMovie;

namespace Ui {
class FormShkjHotArea;
}
namespace vorn {
class VornLink2;
}

// The tab of the regions where the service recently added real numbers, fetched from the
// service, two regions side by side per row, each with "查看" (the pack dialog preset to it).
// Graphical thread only; the fetch blocks in a local event loop.
class FormShkjHotArea : public QWidget
{
    Q_OBJECT

public:
    explicit FormShkjHotArea(QWidget *parent = nullptr);
    ~FormShkjHotArea() override;

public slots:
    void setAccountInfo(QMap<QString, QString> info);
    void onDataUpdated();

signals:
    void rowButtonClicked(QString type, QString data);

private slots:
    void on_pushButton_clicked();
    void onButtonClicked();

private:
    friend class tst_FormShkjHotArea;

    void initVariables();
    void initUI();
    void showNoData();
    void showLoading();
    void refreshHotAreas();
    void fillTable(const QMultiMap<QString, QString> &rows);
    void fillHalf(int row, int firstColumn, const QMap<QString, QString> &values);

    Ui::FormShkjHotArea *ui;
    QMap<QString, QString> m_accountInfo;
    QStringList m_keys;
    QStringList m_headers;
    AccountState::State m_serviceState = AccountState::NotSignedOn;
    vorn::VornLink2 *m_vorn = nullptr;
    QMovie *m_loading = nullptr;
    QMovie *m_working = nullptr;
};
