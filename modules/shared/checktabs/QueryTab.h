#pragma once

#include <shared/common/ClickGuard.h>

#include <QMap>
#include <QMultiMap>
#include <QString>
#include <QStringList>
#include <QWidget>

class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

namespace checktabs {

// A query tab of the check modules (fees, charges): a date range, a query button guarded
// by the account state and the 30-s click guard, and a table of the records the service
// answers. A subclass owns the form and the service facade and makes the call.
class QueryTab : public QWidget
{
    Q_OBJECT

public:
    enum Kind { Text, Integer, Real };
    struct Column
    {
        QString key;
        QString title;
        int width;
        Kind kind;
    };

    // The dates the query sends: the texts the date fields show, in the short date format.
    static constexpr char DateFormat[] = "yyyy/M/d";

public slots:
    void setAccountInfo(QMap<QString, QString> info);
    void setClientName(QString name);
    // Runs the query at once, without the account test, the guard or the busy display.
    void onDataUpdated();
    void on_pushButtonQuery_clicked();

protected:
    struct Answer
    {
        int code = 0;
        QString memo;
        QMultiMap<QString, QString> rows;
    };

    explicit QueryTab(QWidget *parent);

    // Called by the subclass once its form is set up. signOnKey: the query sends the sign-on's
    // login key (a service keyed by the sign-on alone), not the provider account's.
    void bind(QTableWidget *table, QLabel *state, QPushButton *query, QDateEdit *start,
              QDateEdit *end, const QList<Column> &columns, bool signOnKey = false);
    // The service call: blocks in the call's local event loop.
    virtual Answer fetch(const QString &dateStart, const QString &dateEnd, const QString &loginKey) = 0;
    // Ends a fetch in progress at once (the account it was for has gone).
    virtual void abortFetch() = 0;

    QMap<QString, QString> m_accountInfo;
    QString m_clientName;
    int m_accountState = 1;

private:
    // byUser: the user asked (the focus goes to the table, unless the user moved it on while the
    // reply was on its way), not a refresh.
    void queryData(bool byUser);
    void showNoData();
    void fillTable(const QMultiMap<QString, QString> &rows, int count);

    QTableWidget *m_table = nullptr;
    QLabel *m_state = nullptr;
    QPushButton *m_query = nullptr;
    QDateEdit *m_start = nullptr;
    QDateEdit *m_end = nullptr;
    QList<Column> m_columns;
    bool m_signOnKey = false;
    ClickGuard m_clickGuard;
};

} // namespace checktabs
