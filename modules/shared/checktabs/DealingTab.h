#pragma once

#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QString>
#include <QStringList>
#include <QWidget>

class QMovie;
class QTableWidget;

namespace checktabs {

// The task monitor "检测状态监控" of a check module: the tasks the service is still running
// for the signed-on user, redrawn from the local database after each sync pass, the
// selected task kept by its id. It only reads and shows; the subclass draws a row's cells.
class DealingTab : public QWidget
{
    Q_OBJECT

public slots:
    void setAccountInfo(QMap<QString, QString> info);
    void onDataUpdated();
    // The account's balance ran out or came back: waiting tasks tell which they wait for.
    void onBalanceOut();
    void onBalanceIn();

protected:
    struct Settings
    {
        QStringList keys;
        QStringList headers;
        QList<int> widths;
        // The column of the task id, which keeps the selection.
        int idColumn = 1;
        // The service's calls carry the sign-on's login key, not the provider account's.
        bool signOnKey = false;
        QString noDataText;
        Qt::Alignment movieAlignment = Qt::AlignCenter;
        // The row of the placeholder's text and movie: one the table shows at its height.
        int placeholderRow = 5;
    };

    explicit DealingTab(QWidget *parent);
    ~DealingTab() override;

    // Called by the subclass once its form is set up.
    void bind(QTableWidget *table, const Settings &settings);
    virtual QMultiMap<QString, QString> dealingTasks(const QString &userCode) = 0;
    // Fills one table row from a task record (the settings' keys).
    virtual void setRowCells(QTableWidget *table, int row, const QMap<QString, QString> &record) = 0;
    const QStringList &keys() const;

    QMap<QString, QString> m_accountInfo;
    int m_accountState = 1;
    bool m_balanceOut = false;

private:
    void showNoData();
    void showLoading();
    void fillTable(const QMultiMap<QString, QString> &rows, int count);

    QTableWidget *m_table = nullptr;
    Settings m_settings;
    QMovie *m_movie;
};

} // namespace checktabs
