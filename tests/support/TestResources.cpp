/*
 * Registers the program's resource file and gives the application its style sheet and Chinese
 * translations, stopping at the first step that fails.
 */
#include "TestResources.h"

#include <base/QtTranslations.h>

#include <QApplication>
#include <QFile>
#include <QResource>
#include <QString>

namespace TestResources {

bool registerProgramResources()
{
    // Static: registration runs only on the first call, and later calls return its result.
    static const bool registered =
        QResource::registerResource(QStringLiteral(KOV_BIN_DIR "/halvane.rcc"));
    return registered;
}

bool applyProgramLook()
{
    if (!registerProgramResources())
        return false;
    // The style sheet the delivered configuration names ("qss_name").
    QFile styleSheet(QStringLiteral(":/qss/halvane.qss"));
    if (!styleSheet.open(QIODevice::ReadOnly))
        return false;
    qApp->setStyleSheet(QString::fromUtf8(styleSheet.readAll()));
    return QtTranslations::installChinese();
}

} // namespace TestResources
