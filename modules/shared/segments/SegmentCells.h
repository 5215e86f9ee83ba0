#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class QLabel;
class QTableWidget;
class QTableWidgetItem;

// The statistics cells that the segment tables share: value items that sort
// by number, the age text and the bar and star pictures.
class SegmentCells
{
public:
    // A centred item whose display value is number and whose Qt::UserRole is text.
    static QTableWidgetItem *valueItem(const QString &text, const QVariant &number);
    // A centred item showing text only.
    static QTableWidgetItem *textItem(const QString &text);
    // "N/A", "最新", "<d>天前", "<d/7>周前" or "1个月前" for an age in days.
    static QString ageText(int days);
    // A bar as many pixels wide as the value: red below 20, yellow below 50, else blue.
    static QLabel *sampleLabel(double value);
    // No to five stars for a recommendation value.
    static QLabel *starLabel(double value);
    // Column i gets widths[i]; a width of 0 hides the column (the raw values behind the shown ones).
    static void sizeColumns(QTableWidget *table, const QList<int> &widths);
};
