#pragma once

#include <QPair>
#include <QString>
#include <QVector>

// What a hostile or broken service may put into any text field of a reply: markup that
// would open a local file or read a device if shown as rich text, names that climb out of a
// folder, a value far longer than any real one, and control characters.
namespace HostileValues {

// The pieces of markup the memo carries; found raw in a label rendered as rich text, they
// show that server text acts as markup there.
inline QString linkMarkup() { return QStringLiteral("<a href=\"file:///etc/passwd\">"); }
inline QString pictureMarkup() { return QStringLiteral("<img src=\"/dev/zero\">"); }

inline QString memo() { return linkMarkup() + QStringLiteral("x</a>") + pictureMarkup(); }

// Name and value of each hostile value.
inline QVector<QPair<QString, QString>> table()
{
    return {
        {QStringLiteral("markup"), memo()},
        {QStringLiteral("climbing path"), QStringLiteral("x/../../../.config/autostart/x.desktop")},
        {QStringLiteral("slash"), QStringLiteral("a/b")},
        {QStringLiteral("over-long"), QString(70000, QLatin1Char('W'))},
        {QStringLiteral("control characters"), QStringLiteral("a\tb\r\nc\x1b[31md") + QChar(0x7f)},
    };
}

} // namespace HostileValues
