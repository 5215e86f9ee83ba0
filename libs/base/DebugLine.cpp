/*
 * Writes text to Qt's debug output after the quoted local time, without Qt's own quoting or
 * spacing.
 */
#include "DebugLine.h"

#include <QDateTime>
#include <QDebug>
#include <QString>

void DebugLine::write(const QString &text)
{
    qDebug().noquote().nospace()
        << '"' << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        << "\" " << text;
}
