/*
 * Writes one diagnostic line to qDebug, with no quoting of the text and no added spaces.
 */
#include "CoreDebug.h"

#include <QDateTime>
#include <QDebug>
#include <QString>

void writeDebugLine(const QString &text)
{
    qDebug().noquote().nospace()
        << '"' << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        << "\" " << text;
}
