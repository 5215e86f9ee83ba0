#include "SplashPicture.h"

#include <database/KOVDataBase.h>
#include <database/TempFolder.h>

#include <QColor>
#include <QSplashScreen>

QString SplashPicture::cacheFolder()
{
    const QString temp = TempFolder::path();
    return temp.isEmpty() ? QString() : temp + QStringLiteral("/halvane");
}

QString SplashPicture::cachedPath()
{
    const QString folder = cacheFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/splash.jpg");
}

QPixmap SplashPicture::load()
{
    const QString cached = cachedPath();
    if (!cached.isEmpty()) {
        const QPixmap picture(cached);
        if (picture.height() > 100 && picture.width() > 100)
            return picture;
    }
    return QPixmap(KOVDataBase::getSplashImageName());
}

void SplashPicture::showMessage(QSplashScreen *splash, const QString &text)
{
    splash->showMessage(text, Qt::AlignRight | Qt::AlignTop,
                        QColor(KOVDataBase::getSplashTextColor()));
}
