/*
 * Checks RegionTreeModel. Its fill takes a list of city names and a matching list of province
 * names and builds a one-column tree of province rows with their cities, and citiesByProvince maps
 * each province to its cities. Fill returns false on an empty input. Consecutive cities of one
 * province share a row, a province that appears again opens a new row, and cities beyond the end
 * of the province list are dropped.
 */
#include <shared/segments/RegionTreeModel.h>

#include <QtTest>

using Regions = QList<QStringList>;
// Lets QFETCH carry the region lists as a data column.
Q_DECLARE_METATYPE(Regions)

class tst_RegionTreeModel : public QObject
{
    Q_OBJECT

private slots:
    void fillGroupsConsecutiveCities_data();
    void fillGroupsConsecutiveCities();
    void citiesByProvinceKeepTheTableOrder();
};

// The tree as "province:city,city" lines.
static QStringList outline(const QStandardItemModel &model)
{
    QStringList lines;
    for (int p = 0; p < model.rowCount(); ++p) {
        const QStandardItem *province = model.item(p);
        QStringList cities;
        for (int c = 0; c < province->rowCount(); ++c)
            cities.append(province->child(c)->text());
        lines.append(province->text() + QLatin1Char(':') + cities.join(QLatin1Char(',')));
    }
    return lines;
}

void tst_RegionTreeModel::fillGroupsConsecutiveCities_data()
{
    QTest::addColumn<Regions>("regions");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<QStringList>("tree");

    // Fill returns false for an input with no lists, yet the header check below still holds for
    // it.
    QTest::newRow("no region table") << Regions{} << false << QStringList();
    QTest::newRow("one province") << Regions{{"杭州", "宁波"}, {"浙江", "浙江"}} << true << QStringList{"浙江:杭州,宁波"};
    QTest::newRow("provinces in table order")
        << Regions{{"南京", "杭州", "宁波"}, {"江苏", "浙江", "浙江"}} << true
        << QStringList{"江苏:南京", "浙江:杭州,宁波"};
    // A province that comes back after another starts a row of its own, as the table lists it.
    QTest::newRow("province again") << Regions{{"南京", "杭州", "苏州"}, {"江苏", "浙江", "江苏"}} << true
                                    << QStringList{"江苏:南京", "浙江:杭州", "江苏:苏州"};
    // Only one province is listed, so the second city is dropped.
    QTest::newRow("more cities than provinces") << Regions{{"南京", "苏州"}, {"江苏"}} << true
                                                << QStringList{"江苏:南京"};
}

void tst_RegionTreeModel::fillGroupsConsecutiveCities()
{
    QFETCH(Regions, regions);
    QFETCH(bool, filled);
    QFETCH(QStringList, tree);

    RegionTreeModel model;
    QCOMPARE(model.fill(regions), filled);
    QCOMPARE(model.horizontalHeaderItem(0)->text(), QStringLiteral("号码地区"));
    QCOMPARE(outline(model), tree);
}

void tst_RegionTreeModel::citiesByProvinceKeepTheTableOrder()
{
    RegionTreeModel model;
    QVERIFY(model.fill({{"南京", "杭州", "苏州", "宁波"}, {"江苏", "浙江", "江苏", "浙江"}}));
    const QMultiMap<QString, QString> cities = model.citiesByProvince();
    // uniqueKeys gives each province once, sorted by key.
    QCOMPARE(cities.uniqueKeys(), (QStringList{"江苏", "浙江"}));
    // A multimap gives the values of a key last inserted first.
    QCOMPARE(cities.values("江苏"), (QStringList{"苏州", "南京"}));
    QCOMPARE(cities.values("浙江"), (QStringList{"宁波", "杭州"}));
    // A model that was never filled gives an empty map.
    QVERIFY(RegionTreeModel().citiesByProvince().isEmpty());
}

QTEST_GUILESS_MAIN(tst_RegionTreeModel)
#include "tst_RegionTreeModel.moc"
