/*
 * Fills a region tree from the segment database and lists a city's segments in a list view by the
 * checked radio button, showing counts of listed and selected segments. A click or Enter on a city
 * sets m_city and reloads; each carrier button, and for the range choice each edit of a range end,
 * reloads the same city. Every reload replaces the list view's model, so any earlier selection
 * goes with it.
 */
#include "DialogSelectSegment_p.h"
#include "ui_DialogSelectSegment.h"

#include "CustomListView_p.h"

#include <base/DebugLine.h>
#include <core/engine/NumberReg.h>
#include <database/KOVDataBase.h>
#include <shared/common/EnterKey.h>
#include <shared/common/ServerMessage.h>
#include <shared/common/TabChain.h>
#include <shared/segments/RegionTreeModel.h>

#include <QItemSelectionModel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegExpValidator>
#include <QStandardItemModel>
#include <QStringListModel>

namespace {

constexpr int kNumbersPerSegment = 10000;

// For 3 segments this gives lead + "[3]个号段,共[30000]个号码"; the product is taken in qint64 so large
// counts cannot overflow int.
QString countText(const QString &lead, int segments)
{
    return lead + QStringLiteral("[") + QString::number(segments) + QStringLiteral("]个号段,共[")
           + QString::number(qint64(segments) * kNumbersPerSegment) + QStringLiteral("]个号码");
}

} // namespace

DialogSelectSegment::DialogSelectSegment(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::DialogSelectSegment)
{
    // Started before the tree is built, so the time buildRegionTree logs covers the constructor's
    // work up to that point.
    m_started.start();
    m_ui->setupUi(this);
    buildRegionTree();

    // The list view is created in code and placed in the form's layout; its first model is an
    // empty list owned by the view.
    m_listView = new CustomListView(m_ui->verticalLayoutWidget_3);
    m_listView->setObjectName(QStringLiteral("segmentListView"));
    m_listView->setModel(new QStringListModel(m_listView));
    m_ui->verticalLayout_3->addWidget(m_listView);
    // The segment list sits under the range fields.
    TabChain::link({m_ui->endEdit, m_listView});
    connect(m_listView, &CustomListView::updateSelectedSegmentCount, this, &DialogSelectSegment::setSelectedLabel);
    // Enter on a city lists its segments as a click does, and does not confirm the dialog.
    EnterKey::runs(m_ui->treeView, [this] { on_treeView_clicked(m_ui->treeView->currentIndex()); });

    m_ui->startEdit->setValidator(new QRegExpValidator(NumberReg::getSegmentReg(), this));
    m_ui->endEdit->setValidator(new QRegExpValidator(NumberReg::getSegmentReg(), this));
    m_ui->labelCount->setText(QStringLiteral("共") + QString::number(KOVDataBase::getSegCount())
                              + QStringLiteral("个号段"));
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    m_ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
}

DialogSelectSegment::~DialogSelectSegment()
{
    delete m_ui;
    // The region model has no parent, so it is deleted here.
    delete m_regionModel;
    DebugLine::write(QStringLiteral("DialogSelectSegment Destroyed."));
}

void DialogSelectSegment::buildRegionTree()
{
    auto *tree = new RegionTreeModel;
    // Stored before the size check, so the destructor frees the model even when the tree view
    // never gets it.
    m_regionModel = tree;
    DebugLine::write(QString::number(m_started.elapsed()));
    const QList<QStringList> regions = KOVDataBase::getRegionInfo();
    // Only a pair of lists, cities then provinces, is accepted; anything else leaves the tree
    // without a model.
    if (regions.size() != 2)
        return;
    const QStringList &cities = regions.at(0);
    const QStringList &provinces = regions.at(1);
    for (int i = 0; i < cities.size() && i < provinces.size(); ++i)
        DebugLine::write(QLatin1Char('"') + cities.at(i) + QStringLiteral("\" \"") + provinces.at(i)
                         + QLatin1Char('"'));
    tree->fill(regions);
    m_ui->treeView->setModel(m_regionModel);
}

QStringList DialogSelectSegment::getSelectedSegments() const
{
    QStringList segments;
    for (const QModelIndex &index : m_listView->selectionModel()->selectedIndexes())
        segments.append(index.data().toString());
    return segments;
}

QStringList DialogSelectSegment::loadSegments()
{
    if (m_city.isEmpty()) {
        ServerMessage::critical(this, QStringLiteral("提示"),
                                QStringLiteral("请点击左侧的树形菜单，选择城市后才能显示数据!"), QMessageBox::Ok);
        return QStringList();
    }
    QStringList segments;
    // The carrier buttons pass their code to the database; with no button checked the list becomes
    // empty.
    if (m_ui->allRB->isChecked())
        segments = KOVDataBase::getSegmentByCityAll(m_city);
    else if (m_ui->cmccRB->isChecked())
        segments = KOVDataBase::getSegmentByCityAndCorp(m_city, QStringLiteral("CMCC"));
    else if (m_ui->cutcRB->isChecked())
        segments = KOVDataBase::getSegmentByCityAndCorp(m_city, QStringLiteral("CUTC"));
    else if (m_ui->ctccRB->isChecked())
        segments = KOVDataBase::getSegmentByCityAndCorp(m_city, QStringLiteral("CTCC"));
    else if (m_ui->selfRB->isChecked())
        segments = KOVDataBase::getSegmentByCityAndRange(m_city, m_ui->startEdit->text(), m_ui->endEdit->text());

    // The old model and its selection go with the new list.
    QAbstractItemModel *oldModel = m_listView->model();
    QItemSelectionModel *oldSelection = m_listView->selectionModel();
    m_listView->setModel(new QStringListModel(segments, m_listView));
    // Both are freed only after the view holds the new model, so it never refers to a deleted one;
    // the old selection model is deleted here because replacing the model does not free it.
    delete oldSelection;
    delete oldModel;
    // The total counts the whole new list: 2 segments show [2] and [20000].
    m_ui->totalLabel->setText(countText(QStringLiteral("总计："), segments.size()));
    return segments;
}

void DialogSelectSegment::on_treeView_clicked(const QModelIndex &index)
{
    // Only items under a top-level item are cities; a top-level click clears the city, so the next
    // reload warns instead of listing.
    if (index.parent().isValid()) {
        m_city = index.data().toString();
        loadSegments();
    } else {
        m_city.clear();
    }
}

void DialogSelectSegment::setSelectedLabel()
{
    // Runs on the list view's selection-count signal and counts the rows selected now.
    m_ui->selectLabel->setText(
        countText(QStringLiteral("选中："), m_listView->selectionModel()->selectedIndexes().size()));
}

void DialogSelectSegment::on_allRB_clicked()
{
    loadSegments();
}

void DialogSelectSegment::on_cmccRB_clicked()
{
    loadSegments();
}

void DialogSelectSegment::on_cutcRB_clicked()
{
    loadSegments();
}

void DialogSelectSegment::on_ctccRB_clicked()
{
    loadSegments();
}

void DialogSelectSegment::on_selfRB_clicked()
{
    // Choosing the range lists nothing until both ends are complete.
    loadRange();
}

void DialogSelectSegment::on_startEdit_textChanged(const QString &)
{
    loadRange();
}

void DialogSelectSegment::on_endEdit_textChanged(const QString &)
{
    loadRange();
}

void DialogSelectSegment::loadRange()
{
    // hasAcceptableInput holds only for a whole segment, so partial typing never queries the
    // database.
    if (m_ui->selfRB->isChecked() && m_ui->startEdit->hasAcceptableInput() && m_ui->endEdit->hasAcceptableInput())
        loadSegments();
}
