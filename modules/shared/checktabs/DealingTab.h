#pragma once

#include <shared/common/TaskTable.h>

#include <QHash>
#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <functional>

class QMovie;
class QTableWidget;
class QTableWidgetItem;
class RowsInView;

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
        // The placeholder: rows, and the row and column of its text and movie.
        int placeholderRows = 10;
        int placeholderRow = 5;
        int placeholderColumn = 4;
        TaskTable::Sorting sorting;
        // A redraw keeps the selected task (else it selects the first row).
        bool keepSelection = true;
    };

    explicit DealingTab(QWidget *parent);
    ~DealingTab() override;

    // Called by the subclass once its form is set up.
    void bind(QTableWidget *table, const Settings &settings);
    virtual QMultiMap<QString, QString> dealingTasks(const QString &userCode) = 0;
    // Fills one table row from a task record (the settings' keys).
    virtual void setRowCells(QTableWidget *table, int row, const QMap<QString, QString> &record) = 0;
    // In setRowCells(): the cell's widget, which make() makes once the row comes into view, so
    // that a table of thousands of tasks makes the widgets of the rows shown only (RowsInView).
    void setCellWidgetInView(int row, int column, std::function<QWidget *()> make);
    const QStringList &keys() const;

    QMap<QString, QString> m_accountInfo;
    int m_accountState = 1;
    bool m_balanceOut = false;

private:
    void showNoData();
    void showLoading();
    void fillTable(const QMultiMap<QString, QString> &rows, int count);
    void makeRowWidgets(int row);

    struct WaitingWidget
    {
        int row;
        int column;
        std::function<QWidget *()> make;
    };

    QTableWidget *m_table = nullptr;
    Settings m_settings;
    QMovie *m_movie;
    RowsInView *m_rowsInView = nullptr;
    // The widgets of the rows being filled, then of the rows not in view yet by their id item.
    QVector<WaitingWidget> m_filling;
    QHash<const QTableWidgetItem *, QVector<WaitingWidget>> m_waiting;
};

} // namespace checktabs
