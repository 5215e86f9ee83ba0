#pragma once

#include <Screenshot.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QTableWidget>

// Arranging and reading the number-check tabs in tests.
namespace TabTest {

using Row = QMap<QString, QString>;

// A provider map of a signed-on user with a service login.
inline QMap<QString, QString> signedOn(const QString &userCode)
{
    return {{QStringLiteral("ssohash"), QStringLiteral("sso-1")},
            {QStringLiteral("usercode"), userCode},
            {QStringLiteral("userhash"), QStringLiteral("hash-1")}};
}

inline QLabel *labelAt(const QTableView *table, int row, int column)
{
    return qobject_cast<QLabel *>(table->indexWidget(table->model()->index(row, column)));
}

// True when the label shows the picture of that resource path.
inline bool showsPicture(const QLabel *label, const QString &path)
{
    if (!label)
        return false;
    const QPixmap shown = label->pixmap(Qt::ReturnByValue);
    return !shown.isNull() && shown.toImage() == QPixmap(path).toImage();
}

inline bool showsNoPicture(const QLabel *label)
{
    return label && label->pixmap(Qt::ReturnByValue).isNull();
}

// The row whose cell in column holds text as user data; -1 when none.
inline int rowOf(const QTableView *table, int column, const QString &text)
{
    const QAbstractItemModel *model = table->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QVariant data = model->index(row, column).data(Qt::UserRole);
        if (data.isValid() && data.toString() == text)
            return row;
    }
    return -1;
}

inline QString cellText(const QTableView *table, int row, int column)
{
    return table->model()->index(row, column).data(Qt::DisplayRole).toString();
}

// A screenshot under the given class name, for the shared widgets whose class names carry
// their namespace.
inline void saveScreenshot(QWidget *widget, const QString &name)
{
    const QString path = Screenshot::path(QStringLiteral("KOVNumCheck"), name);
    if (path.isEmpty())
        return;
    widget->show();
    QApplication::processEvents();
    QDir().mkpath(QFileInfo(path).absolutePath());
    widget->grab().save(path, "PNG");
}

} // namespace TabTest
