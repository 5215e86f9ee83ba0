#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

class QMovie;

namespace Ui {
class FormWoolDealing;
}

// The monitor "检测状态监控" of the anti-abuse page: the user's running check tasks, redrawn
// from the local running-task table after each sync pass. The selected task stays selected
// across redraws (by its task id). It only reads and shows.
class FormWoolDealing : public QWidget
{
    Q_OBJECT

public:
    explicit FormWoolDealing(QWidget *parent = nullptr);
    ~FormWoolDealing() override;

public slots:
    void setAccountInfo(QMap<QString, QString> info);
    void onDataUpdated();
    void onBalanceOut();
    void onBalanceIn();

private:
    void showNoData();
    void showLoading();
    void fillTable(const QMultiMap<QString, QString> &rows, int count);

    Ui::FormWoolDealing *ui;
    QMap<QString, QString> m_accountInfo;
    QMovie *m_movieLoading;
    QStringList m_columnKeys;
    QStringList m_headerLabels;
    // Read by nothing on screen; kept for the account strip's signals.
    bool m_balanceOut = false;

    friend class tst_FormWoolDealing;
};
