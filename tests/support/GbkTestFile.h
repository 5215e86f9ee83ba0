#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextCodec>

// Comma-separated files as the services deliver them: GBK text, one record a line.
namespace GbkTestFile {

inline QByteArray encode(const QStringList &lines, const QString &eol = QStringLiteral("\n"))
{
    QString text;
    for (const QString &line : lines)
        text += line + eol;
    return QTextCodec::codecForName("GBK")->fromUnicode(text);
}

inline bool write(const QString &path, const QStringList &lines,
                  const QString &eol = QStringLiteral("\n"))
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(encode(lines, eol)) >= 0;
}

} // namespace GbkTestFile
