#pragma once

#include <QList>
#include <QMultiMap>
#include <QStandardItemModel>
#include <QStringList>

class QTreeView;

// The region tree of the segment pickers: one row per province under the header "号码地区",
// its cities as children, in the order of the segment database's region table.
class RegionTreeModel : public QStandardItemModel
{
    Q_OBJECT

public:
    explicit RegionTreeModel(QObject *parent = nullptr);

    // Fills the tree from KOVDataBase::getRegionInfo() (cities, provinces); false, leaving the
    // tree empty, when the database gives no such table.
    bool load();
    // Fills the tree from regions: the list of cities, then the list of their provinces.
    // Consecutive cities of one province share its row.
    bool fill(const QList<QStringList> &regions);
    // The cities of each province, in tree order (QMultiMap::values() gives them last first).
    QMultiMap<QString, QString> citiesByProvince() const;
    // Loads the tree and, when the database has one, shows it in view under a 12-pixel header.
    void showIn(QTreeView *view);
};
