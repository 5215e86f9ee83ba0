/*
 * Runs a tab's date-range query. bind() wires up the subclass's widgets and columns. The button,
 * or a data refresh, calls queryData(), which passes the current login key to the subclass's
 * fetch() and fills the table from the answer. fetch() waits in a local event loop, so the tab can
 * be deleted or the account can change in the meantime. queryData() checks for both afterwards,
 * and setAccountInfo() calls abortFetch() when the login key changes.
 */
#include "QueryTab.h"

#include <database/RowMapReader.h>
#include <shared/common/AccountState.h>
#include <shared/common/FocusMark.h>
#include <shared/common/ServerMessage.h>
#include <shared/common/TaskTable.h>

#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

namespace checktabs {

QueryTab::QueryTab(QWidget *parent)
    : QWidget(parent)
{
}

void QueryTab::bind(QTableWidget *table, QLabel *state, QPushButton *query, QDateEdit *start,
                    QDateEdit *end, const QList<Column> &columns, bool signOnKey)
{
    m_signOnKey = signOnKey;
    m_table = table;
    m_state = state;
    m_query = query;
    m_start = start;
    m_end = end;
    m_columns = columns;
    // The range starts 30 days before today and ends today. Both fields use DateFormat, so the
    // texts that fetch() receives are in that format.
    const QDate today = QDate::currentDate();
    for (QDateEdit *edit : {m_start, m_end})
        edit->setDisplayFormat(QLatin1String(DateFormat));
    m_start->setDate(today.addDays(-30));
    m_end->setDate(today);

    QStringList titles;
    QList<int> widths;
    for (const Column &column : m_columns) {
        titles << column.title;
        widths << column.width;
    }
    TaskTable::setUp(m_table, titles, widths);
    showNoData();
}

void QueryTab::setAccountInfo(QMap<QString, QString> info)
{
    // A query still waiting was made for the account that goes now.
    if (AccountState::loginKey(info, m_signOnKey) != AccountState::loginKey(m_accountInfo, m_signOnKey))
        abortFetch();
    m_accountInfo = info;
    // The state is recomputed for every map, even when the login key is unchanged. Any state other
    // than Usable clears the table, so no records of the previous account stay on screen.
    m_accountState = AccountState::fromMap(info, m_signOnKey);
    if (m_accountState != AccountState::Usable)
        showNoData();
}

void QueryTab::setClientName(QString name)
{
    m_clientName = name;
}

void QueryTab::onDataUpdated()
{
    queryData(false);
}

void QueryTab::on_pushButtonQuery_clicked()
{
    if (!AccountState::admit(m_accountState, this))
        return;
    if (!m_clickGuard.accept(m_query->objectName(), this))
        return;
    m_state->setText(QStringLiteral("正在查询，请稍候..."));
    m_state->setStyleSheet(QStringLiteral("QLabel{color:#08a61b;font:12px;font-weight: bold;}"));
    m_query->setEnabled(false);
    setCursor(Qt::WaitCursor);
    // queryData() waits inside fetch(), where the tab may be deleted. If the tab still exists, the
    // cursor and the button are restored whatever the query ended in: a refusal, no rows or rows.
    QPointer<QueryTab> self(this);
    queryData(true);
    if (!self)
        return;
    setCursor(Qt::ArrowCursor);
    m_state->setText(QString());
    m_query->setEnabled(true);
}

void QueryTab::queryData(bool byUser)
{
    QPointer<QueryTab> self(this);
    // Where the user's press left the focus (the query button, disabled, hands it on).
    const FocusMark pressed = byUser ? FocusMark(m_table) : FocusMark();
    const QString loginKey = AccountState::loginKey(m_accountInfo, m_signOnKey);
    const Answer answer = fetch(m_start->text(), m_end->text(), loginKey);
    // Deleted, or signed off (or on anew) while waiting: the answer concerns no one shown.
    if (!self || loginKey != AccountState::loginKey(m_accountInfo, m_signOnKey))
        return;
    // The table takes the focus only from where the press left it: the user may have gone on to
    // another field while the reply was on its way.
    const bool focus = pressed.unmoved();
    if (answer.code < 0) {
        TaskTable::refuse(this, answer.memo);
        return;
    }
    if (answer.rows.isEmpty()) {
        showNoData();
        return;
    }
    // The selection is remembered across the refill and restored, and the second mark is passed
    // empty. The table takes the focus only when the press's focus is unmoved.
    const TaskTable::Marks marks = TaskTable::remember(m_table, 0);
    fillTable(answer.rows, RowMapReader::rowCount(answer.rows));
    TaskTable::restore(m_table, 0, TaskTable::Marks{marks.selected, {}}, {true, focus});
}

void QueryTab::showNoData()
{
    TaskTable::showPlaceholder(m_table, 15, 6, 3, QStringLiteral("暂无信息"),
                               Qt::AlignLeft | Qt::AlignVCenter);
}

void QueryTab::fillTable(const QMultiMap<QString, QString> &rows, int count)
{
    // This resets the table to the placeholder first, so with a count of 0 the tab shows "暂无信息"
    // rather than the rows of an earlier answer.
    showNoData();
    if (count == 0)
        return;
    TaskTable::beginFill(m_table, count);
    for (int column = 0; column < m_columns.size(); ++column) {
        const Column &described = m_columns.at(column);
        // Row i of a column is the i-th value stored under that column's key. A column with fewer
        // values than count gets empty text: for example, 3 values with a count of 5 leave rows 3
        // and 4 empty.
        const QStringList values = rows.values(described.key);
        for (int row = 0; row < count; ++row) {
            const QString text = values.value(row);
            QVariant display;
            // Integer and Real columns carry a numeric display value beside the text. Text columns
            // pass an empty QVariant.
            if (described.kind == Integer)
                display = TaskTable::toInt(text);
            else if (described.kind == Real)
                display = TaskTable::toReal(text);
            QTableWidgetItem *cell = TaskTable::item(text, display);
            cell->setToolTip(ServerMessage::toolTip(text));
            m_table->setItem(row, column, cell);
        }
    }
    TaskTable::endFill(m_table);
}

} // namespace checktabs
