#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

class QMovie;
class QWidget;

namespace Ui {
class FormBzjcDealing;
}

// The task monitor "检测状态监控": the checks the provider's service is still running for the
// signed-on user, redrawn from the local running-task table after each sync pass. It only
// reads and shows.
class FormBzjcDealing : public QWidget
{
    Q_OBJECT

public:
    explicit FormBzjcDealing(QWidget *parent = nullptr);
    ~FormBzjcDealing() override;

public slots:
    void setAccountInfo(QMap<QString, QString> info);
    void setClientName(QString name);
    void setClientID(QString clientID);
    void onDataUpdated();
    void onBalanceOut();
    void onBalanceIn();

private:
    // The state of a task as the monitor tells it: tooltip and icon of column 0, text of the
    // progress column (or a bar when barShown).
    struct TaskLook
    {
        QString tip;
        QString icon;
        QString progressText;
        bool barShown = false;
    };
    TaskLook lookOf(const QMap<QString, QString> &row) const;

    void showNoData();
    void showLoading();
    void fillTable(const QMultiMap<QString, QString> &rows, int count);

    Ui::FormBzjcDealing *ui;
    QString m_clientName;
    QString m_clientID;
    QMap<QString, QString> m_accountInfo;
    QMovie *m_movie;
    QStringList m_columnKeys;
    QStringList m_columnTitles;
    int m_accountState = 1;
    bool m_balanceOut = false;
};
