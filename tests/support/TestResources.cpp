#include "TestResources.h"

#include <QResource>
#include <QString>

namespace TestResources {

bool registerProgramResources()
{
    static const bool registered =
        QResource::registerResource(QStringLiteral(KOV_BIN_DIR "/halvane.rcc"));
    return registered;
}

} // namespace TestResources
