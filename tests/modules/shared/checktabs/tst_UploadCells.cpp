#include <shared/checktabs/UploadCells.h>
#include <shared/common/TaskTable.h>

#include <Contrast.h>
#include <Screenshot.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using checktabs::UploadCells;

namespace {

enum Column { Text, Link, DisabledLink, FailedLabel, Progress };

// The contrast of the text in a cell of the picture: the cell's most frequent colour is its
// background, and of the colours that differ from it the one most frequent among those that
// stand out most (the inner pixels of the glyphs, not their smoothed edges) is its text.
double textContrast(const QImage &image, const QRect &cell)
{
    QHash<QRgb, int> counts;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000];
    }
    QRgb background = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > counts.value(background))
            background = it.key();
    }
    double best = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = qMax(best, Contrast::ratio(it.key(), background));
    // A pixel or two can pass the text's own colour where smoothing meets a stroke's crossing:
    // take the text colour that several pixels share.
    double text = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double ratio = Contrast::ratio(it.key(), background);
        if (it.value() >= 3 && ratio > text && ratio >= best * 0.8)
            text = ratio;
    }
    return text;
}

} // namespace

// The cells of an upload table on a selected row read as well as elsewhere: the cell widgets
// (links, the failure label, the progress bar) draw over the selection, which style-sheet
// rules of selected items do not reach.
class tst_UploadCells : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void selectedRowKeepsItsTextReadable_data();
    void selectedRowKeepsItsTextReadable();

private:
    QWidget m_window;
    QTableWidget *m_table = nullptr;
    QLineEdit *m_elsewhere = nullptr;
};

void tst_UploadCells::initTestCase()
{
    auto *layout = new QVBoxLayout(&m_window);
    m_table = new QTableWidget;
    m_elsewhere = new QLineEdit;
    layout->addWidget(m_table);
    layout->addWidget(m_elsewhere);
    TaskTable::setUp(m_table, QStringList{"文件名称", "查看", "查看", "上传进度", "上传进度"},
                     QList<int>{130, 60, 60, 100, 100});
    m_table->setRowCount(2);
    for (int row = 0; row < 2; ++row) {
        m_table->setItem(row, Text, TaskTable::item(QStringLiteral("号码文件%1.txt").arg(row + 1)));
        m_table->setCellWidget(row, Link, TaskTable::button(QStringLiteral("查看")));
        QPushButton *disabled = TaskTable::button(QStringLiteral("查看"));
        disabled->setEnabled(false);
        m_table->setCellWidget(row, DisabledLink, disabled);
        m_table->setCellWidget(row, FailedLabel, UploadCells::progressCell(-4, 0, XProgressBar::CheckLook::Percent));
        m_table->setCellWidget(row, Progress, UploadCells::progressCell(1, 40, XProgressBar::CheckLook::Percent));
    }
    m_window.resize(520, 200);
    m_window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_window, TestBound::remainingMs()));
    m_table->selectRow(1);
}

void tst_UploadCells::selectedRowKeepsItsTextReadable_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<double>("least");

    // Text reads at 4.5 : 1 or better; the red of the failure label, a colour the cell gives
    // itself, at 3 : 1. Disabled links ("查看" without a message) need not read.
    for (const bool focused : {true, false}) {
        const char *where = focused ? "focused" : "not focused";
        QTest::addRow("text, %s", where) << int(Text) << focused << 4.5;
        QTest::addRow("green link, %s", where) << int(Link) << focused << 4.5;
        QTest::addRow("red failure label, %s", where) << int(FailedLabel) << focused << 3.0;
        QTest::addRow("progress, %s", where) << int(Progress) << focused << 4.5;
    }
}

void tst_UploadCells::selectedRowKeepsItsTextReadable()
{
    QFETCH(int, column);
    QFETCH(bool, focused);
    QFETCH(double, least);

    if (focused)
        m_table->setFocus();
    else
        m_elsewhere->setFocus();
    KOV_TRY_COMPARE(m_table->hasFocus(), focused);
    QVERIFY(m_table->item(1, Text)->isSelected());
    const QImage picture = m_table->viewport()->grab().toImage();
    for (int row = 0; row < 2; ++row) {
        const QRect cell = m_table->visualRect(m_table->model()->index(row, column)).adjusted(1, 1, -1, -1);
        const double ratio = textContrast(picture, cell);
        const char *which = row == 1 ? "selected" : "unselected";
        QVERIFY2(ratio >= least, qPrintable(QStringLiteral("%1 row: %2 : 1").arg(which).arg(ratio, 0, 'f', 2)));
    }
    if (focused && column == Text)
        Screenshot::save(m_table, QStringLiteral("checktabs"), QStringLiteral("selected-row"));
}

KOV_WIDGET_TEST_MAIN(tst_UploadCells)
#include "tst_UploadCells.moc"
