/*
 * Builds a two-level tree of provinces with their cities as children, from two parallel lists
 * taken from the database region table or given directly, and can attach itself to a tree view.
 * fill() appends to whatever rows already exist, and citiesByProvince() reads those rows back.
 */
#include "RegionTreeModel.h"

#include <database/KOVDataBase.h>

#include <QHeaderView>
#include <QStandardItem>
#include <QTreeView>

RegionTreeModel::RegionTreeModel(QObject *parent)
    : QStandardItemModel(parent)
{
    setHorizontalHeaderItem(0, new QStandardItem(QStringLiteral("号码地区")));
}

bool RegionTreeModel::load()
{
    return fill(KOVDataBase::getRegionInfo());
}

bool RegionTreeModel::fill(const QList<QStringList> &regions)
{
    // Anything but exactly two lists, including an empty result, leaves the model untouched and
    // reports failure.
    if (regions.size() != 2)
        return false;
    const QStringList &cities = regions.at(0);
    const QStringList &provinces = regions.at(1);
    QStandardItem *provinceItem = nullptr;
    for (int i = 0; i < cities.size() && i < provinces.size(); ++i) {
        // A province row starts only when the province differs from the previous one: cities
        // [a,b,c] with provinces [P,P,Q] give P{a,b} and Q{c}, while a province that recurs later
        // gets a second row.
        if (!provinceItem || provinces.at(i) != provinceItem->text()) {
            provinceItem = new QStandardItem(provinces.at(i));
            appendRow(provinceItem);
        }
        provinceItem->appendRow(new QStandardItem(cities.at(i)));
    }
    return true;
}

void RegionTreeModel::showIn(QTreeView *view)
{
    if (!load())
        return;
    view->header()->setStyleSheet(QStringLiteral("font:12px"));
    view->setModel(this);
}

QMultiMap<QString, QString> RegionTreeModel::citiesByProvince() const
{
    QMultiMap<QString, QString> cities;
    for (int p = 0; p < rowCount(); ++p) {
        const QStandardItem *province = item(p);
        for (int c = 0; c < province->rowCount(); ++c)
            cities.insert(province->text(), province->child(c)->text());
    }
    return cities;
}
