#pragma once

#include "kovmain_global.h"

#include <QPixmap>
#include <QString>

class QSplashScreen;

// The splash picture of the start and of the close: the one downloaded during an earlier run
// into the private temporary folder, when it is larger than 100 pixels both ways and at most
// PictureBound::MaxSide pixels either way, else the configured picture ("splashimage_name").
// The size is read from the picture's header before anything is decoded.
class KOVMAIN_EXPORT SplashPicture
{
public:
    // The folder of the downloaded picture, "<private temporary folder>/halvane"; "" when
    // there is no private temporary folder.
    static QString cacheFolder();
    // cacheFolder() + "/splash.jpg"; "" without a folder.
    static QString cachedPath();

    static QPixmap load();
    // Shows text at the top right in the configured colour ("splashtext_color"), read afresh.
    static void showMessage(QSplashScreen *splash, const QString &text);
};
