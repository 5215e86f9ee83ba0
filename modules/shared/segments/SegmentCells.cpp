/*
 * Static factories for segment table cells: items that sort by a number and keep a text as user
 * data, centred text items, an age phrase, bar and star pictures chosen by value thresholds, and
 * column sizing. Each item or label is returned without an owner, for the caller to place in a
 * table.
 */
#include "SegmentCells.h"

#include <QLabel>
#include <QPixmap>
#include <QTableWidget>

QTableWidgetItem *SegmentCells::valueItem(const QString &text, const QVariant &number)
{
    auto *item = new QTableWidgetItem;
    item->setTextAlignment(Qt::AlignCenter);
    // With the number under the display role, the table sorts numerically, and the text stays
    // reachable under Qt::UserRole.
    item->setData(Qt::DisplayRole, number);
    item->setData(Qt::UserRole, text);
    return item;
}

QTableWidgetItem *SegmentCells::textItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

QString SegmentCells::ageText(int days)
{
    if (days < 0)
        return QStringLiteral("N/A");
    if (days == 0)
        return QStringLiteral("最新");
    if (days <= 6)
        return QString::number(days) + QStringLiteral("天前");
    // Days 7 to 31 become whole weeks by integer division, so 10 gives 1 and 31 gives 4; anything
    // past 31 is one fixed phrase.
    if (days <= 31)
        return QString::number(days / 7) + QStringLiteral("周前");
    return QStringLiteral("1个月前");
}

QLabel *SegmentCells::sampleLabel(double value)
{
    auto *label = new QLabel;
    const char *picture = value < 20 ? ":/red-bar.png" : value < 50 ? ":/yellow-bar.png" : ":/blue-bar.png";
    label->setPixmap(QPixmap(QString::fromLatin1(picture)));
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // The width is the value truncated to pixels and fixed at both ends so the layout cannot
    // stretch it: 37.8 gives a 37-pixel yellow bar.
    const int width = int(value);
    label->setMinimumWidth(width);
    label->setMaximumWidth(width);
    return label;
}

QLabel *SegmentCells::starLabel(double value)
{
    const char *picture = ":/s5.png";
    if (value == 0)
        picture = ":/s0.png";
    else if (value > 0 && value < 20)
        picture = ":/s1.png";
    else if (value >= 20 && value < 40)
        picture = ":/s2.png";
    else if (value >= 40 && value < 60)
        picture = ":/s3.png";
    else if (value >= 60 && value < 80)
        picture = ":/s4.png";
    auto *label = new QLabel;
    label->setPixmap(QPixmap(QString::fromLatin1(picture)));
    return label;
}

void SegmentCells::sizeColumns(QTableWidget *table, const QList<int> &widths)
{
    for (int column = 0; column < widths.size(); ++column) {
        if (widths.at(column) > 0)
            table->setColumnWidth(column, widths.at(column));
        else
            table->hideColumn(column);
    }
}
