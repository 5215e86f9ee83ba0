#include <shared/common/RowsInView.h>

#include <WidgetTest.h>

#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QTableWidget>
#include <QtTest>

// A table of 1,000 rows of 30 px in a view of some ten rows, and the rows RowsInView hands out,
// known by their items, which a sort moves to other rows.
class tst_RowsInView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void aHiddenTableHandsOutTheRowsItsScreenHolds();
    void showingHandsOutTheRowsShown();
    void scrollAndSortHandOutTheRowsTheyShow();
    void rowsThatLeaveTheViewLoseTheirWidgets();

private:
    // Whether every row from the top of the view to its bottom was handed out.
    bool viewHandedOut() const;

    QTableWidget *m_table = nullptr;
    RowsInView *m_rows = nullptr;
    QSet<QString> m_handed;
    // Whether the rows handed out get a label in column 1.
    bool m_makeWidgets = false;
};

void tst_RowsInView::init()
{
    m_table = new QTableWidget(1000, 2);
    m_table->verticalHeader()->setDefaultSectionSize(30);
    m_table->resize(300, 330);
    for (int row = 0; row < 1000; ++row)
        m_table->setItem(row, 0, new QTableWidgetItem(QString::number(100000 + row)));
    m_handed.clear();
    m_makeWidgets = false;
    m_rows = new RowsInView(m_table, [this](int row) {
        m_handed.insert(m_table->item(row, 0)->text());
        if (!m_makeWidgets || m_table->cellWidget(row, 1))
            return false;
        m_table->setCellWidget(row, 1, new QLabel(m_table->item(row, 0)->text()));
        return true;
    });
}

void tst_RowsInView::cleanup()
{
    delete m_table;
}

bool tst_RowsInView::viewHandedOut() const
{
    const int first = m_table->rowAt(0);
    const int last = m_table->rowAt(m_table->viewport()->height() - 1);
    for (int row = first; row <= last; ++row) {
        if (!m_handed.contains(m_table->item(row, 0)->text()))
            return false;
    }
    return first >= 0 && last >= first;
}

void tst_RowsInView::aHiddenTableHandsOutTheRowsItsScreenHolds()
{
    m_rows->update();
    const int screenRows = m_table->screen()->availableGeometry().height() / 30;
    QVERIFY(m_handed.contains("100000"));
    QVERIFY(m_handed.contains(QString::number(100000 + screenRows - 1)));
    QCOMPARE(m_handed.size(), (m_table->screen()->availableGeometry().height() - 1) / 30 + 1);
}

void tst_RowsInView::showingHandsOutTheRowsShown()
{
    m_table->show();
    QVERIFY(viewHandedOut());
    // The rows in view and no more than a view's worth besides.
    QVERIFY2(m_handed.size() < 30, qPrintable(QString::number(m_handed.size())));
    QVERIFY(m_handed.contains("100000"));
}

void tst_RowsInView::scrollAndSortHandOutTheRowsTheyShow()
{
    m_table->show();
    m_table->verticalScrollBar()->setValue(500);
    QVERIFY(viewHandedOut());
    QVERIFY(!m_handed.contains("100300"));
    m_table->sortItems(0, Qt::DescendingOrder);
    QVERIFY(viewHandedOut());
    m_table->resize(300, 630);
    QVERIFY(viewHandedOut());
    QVERIFY2(m_handed.size() < 100, qPrintable(QString::number(m_handed.size())));
}

// The widgets made for the rows in view go once their rows leave it, wherever a sort moved
// them, and come again when the rows come back: a screen's worth stays.
void tst_RowsInView::rowsThatLeaveTheViewLoseTheirWidgets()
{
    m_makeWidgets = true;
    m_table->show();
    const auto labels = [this] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return m_table->viewport()->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    };
    const auto viewLabelled = [this] {
        const int first = m_table->rowAt(0);
        const int last = m_table->rowAt(m_table->viewport()->height() - 1);
        for (int row = first; row <= last; ++row) {
            const auto *label = qobject_cast<QLabel *>(m_table->cellWidget(row, 1));
            if (!label || label->text() != m_table->item(row, 0)->text())
                return false;
        }
        return first >= 0 && last >= first;
    };
    QVERIFY(viewLabelled());
    const int screen = labels().size();
    for (int value : {500, 990, 0}) {
        m_table->verticalScrollBar()->setValue(value);
        QVERIFY(viewLabelled());
        QCOMPARE(labels().size(), screen);
    }
    m_table->sortItems(0, Qt::DescendingOrder);
    QVERIFY(viewLabelled());
    QCOMPARE(labels().size(), screen);
}

KOV_WIDGET_TEST_MAIN(tst_RowsInView)
#include "tst_RowsInView.moc"
