/*
 * Start-up settings every program of the client shares: the locale codec, plug-in path, database
 * password and user folder.
 */
#include "AppEnvironment.h"

#include <base/DebugLine.h>

#include <QCoreApplication>
#include <QTextCodec>

void AppEnvironment::prepare(const QString &programFolder)
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForLocale());
    DebugLine::write(QStringLiteral("Release Mode,Load self define sqldriver "));
    QCoreApplication::addLibraryPath(programFolder);
}

QString AppEnvironment::databasePassword()
{
    return QStringLiteral(KOV_DB_PASSWORD);
}

QString AppEnvironment::userFolder(const QString &programFolder)
{
    // The path is not cleaned: "/opt/app/bin" gives "/opt/app/bin/../Data".
    return programFolder + QStringLiteral("/../Data");
}
