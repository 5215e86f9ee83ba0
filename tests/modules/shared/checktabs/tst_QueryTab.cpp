#include <shared/checktabs/QueryTab.h>

#include <TestBound.h>
#include <WidgetTest.h>

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

// A query tab whose reply comes once the user has done what whileWaiting does, as a user does
// while a late reply is on its way.
class LateQuery : public checktabs::QueryTab
{
public:
    LateQuery()
        : QueryTab(nullptr)
    {
        auto *layout = new QVBoxLayout(this);
        for (QWidget *widget : {static_cast<QWidget *>(start), static_cast<QWidget *>(end),
                                static_cast<QWidget *>(query), static_cast<QWidget *>(state),
                                static_cast<QWidget *>(table)})
            layout->addWidget(widget);
        bind(table, state, query, start, end, {{QStringLiteral("batchid"), QStringLiteral("批次号"), 100, Text}});
        connect(query, &QPushButton::clicked, this, &LateQuery::on_pushButtonQuery_clicked);
        setAccountInfo({{QStringLiteral("ssohash"), QStringLiteral("sso-1")},
                        {QStringLiteral("usercode"), QStringLiteral("u1")},
                        {QStringLiteral("userhash"), QStringLiteral("hash-1")}});
    }

    QDateEdit *start = new QDateEdit;
    QDateEdit *end = new QDateEdit;
    QPushButton *query = new QPushButton(QStringLiteral("查询"));
    QLabel *state = new QLabel;
    QTableWidget *table = new QTableWidget;
    std::function<void()> whileWaiting;

protected:
    Answer fetch(const QString &, const QString &, const QString &) override
    {
        if (whileWaiting)
            whileWaiting();
        Answer answer;
        answer.code = 1;
        answer.rows.insert(QStringLiteral("batchid"), QStringLiteral("B1"));
        answer.rows.insert(QStringLiteral("batchid"), QStringLiteral("B2"));
        return answer;
    }
    void abortFetch() override {}
};

// Counts the key presses a widget receives.
class KeyCount : public QObject
{
public:
    int presses = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        presses += event->type() == QEvent::KeyPress;
        return false;
    }
};

} // namespace

class tst_QueryTab : public QObject
{
    Q_OBJECT

private slots:
    void replyFocusesTheTableOnlyWhereThePressLeftTheFocus_data();
    void replyFocusesTheTableOnlyWhereThePressLeftTheFocus();
};

void tst_QueryTab::replyFocusesTheTableOnlyWhereThePressLeftTheFocus_data()
{
    QTest::addColumn<bool>("moved");
    QTest::newRow("the user waited") << false;
    QTest::newRow("the user went on to the end date") << true;
}

// The user presses 查询 and, while the reply is late, goes on to the end date and types there:
// the reply fills the table and leaves the keys where they go. A user who waits gets the table.
void tst_QueryTab::replyFocusesTheTableOnlyWhereThePressLeftTheFocus()
{
    QFETCH(bool, moved);
    LateQuery tab;
    tab.show();
    QVERIFY(QTest::qWaitForWindowActive(&tab, TestBound::remainingMs()));
    KeyCount reached;
    tab.end->installEventFilter(&reached);
    int typed = 0;
    tab.whileWaiting = [&] {
        if (!moved)
            return;
        QTest::mouseClick(tab.end, Qt::LeftButton);
        for (; typed < 6; ++typed)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    };
    QTest::mouseClick(tab.query, Qt::LeftButton);
    QCOMPARE(tab.table->rowCount(), 2);
    if (!moved) {
        QCOMPARE(QApplication::focusWidget(), tab.table);
        return;
    }
    QCOMPARE(QApplication::focusWidget(), tab.end);
    for (; typed < 12; ++typed)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(reached.presses, 12);
}

KOV_WIDGET_TEST_MAIN(tst_QueryTab)
#include "tst_QueryTab.moc"
