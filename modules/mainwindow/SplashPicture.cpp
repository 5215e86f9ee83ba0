/*
 * Picks the splash picture. The cached download is used when its header size passes PictureBound
 * and it decodes to more than 100 pixels each way; otherwise the configured picture is used. Also
 * draws splash text.
 */
#include "SplashPicture.h"

#include <core/services/PictureBound.h>
#include <database/KOVDataBase.h>
#include <database/TempFolder.h>

#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QSplashScreen>

namespace {

// The downloaded picture, decoded only when its header names a size the splash can show: a
// small file may declare a picture of gigabytes.
QImage readDownloaded(const QString &path)
{
    QImageReader reader(path);
    if (!PictureBound::admits(reader.size()))
        return QImage();
    return reader.read();
}

} // namespace

QString SplashPicture::cacheFolder()
{
    const QString temp = TempFolder::path();
    // Without this check, an empty temporary folder would give the root path "/halvane".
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
        const QImage picture = readDownloaded(cached);
        // A picture that fails to decode or is refused by its header is a null image of size 0, so
        // it fails this test too.
        if (picture.height() > 100 && picture.width() > 100)
            return QPixmap::fromImage(picture);
    }
    // A missing cache file, an empty path or a picture such as 640×100 (not more than 100 high)
    // all end here.
    return QPixmap(KOVDataBase::getSplashImageName());
}

void SplashPicture::showMessage(QSplashScreen *splash, const QString &text)
{
    splash->showMessage(text, Qt::AlignRight | Qt::AlignTop,
                        QColor(KOVDataBase::getSplashTextColor()));
}
