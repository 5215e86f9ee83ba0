#include "Screenshot.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QWidget>

namespace Screenshot {

QString path(const QString &library, const QString &className, const QString &state)
{
    const QString root = qEnvironmentVariable("KOV_SCREENSHOT_DIR");
    if (root.isEmpty())
        return QString();
    // A class of a namespace (quickcheck::FormAd) is saved under its own name.
    QString name = className.mid(className.lastIndexOf(QLatin1Char(':')) + 1);
    if (!state.isEmpty())
        name += QLatin1Char('-') + state;
    return QDir(root).filePath(library + QLatin1Char('/') + name + QStringLiteral(".png"));
}

bool save(QWidget *widget, const QString &library, const QString &state)
{
    const QString file = path(library, QString::fromLatin1(widget->metaObject()->className()), state);
    if (file.isEmpty())
        return true;
    if (!widget->isVisible())
        widget->show();
    QApplication::processEvents();
    QDir().mkpath(QFileInfo(file).absolutePath());
    return widget->grab().save(file, "PNG");
}

} // namespace Screenshot
