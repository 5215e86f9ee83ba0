#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtTest>

// Reading and writing the number text files the workers write: one number a line, "\r\n"
// line ends.
namespace FileTest {

// The whole file; "<missing>" when it cannot be read.
inline QByteArray content(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

// The numbers as such a file holds them.
inline QByteArray lines(const QStringList &numbers)
{
    // Sized once: the long lists' texts run to megabytes.
    int size = 0;
    for (const QString &number : numbers)
        size += number.size() + 2;
    QByteArray text;
    text.reserve(size);
    for (const QString &number : numbers) {
        text += number.toLatin1();
        text += "\r\n";
    }
    return text;
}

// count numbers, counting up from first.
inline QStringList consecutive(qint64 first, int count)
{
    QStringList numbers;
    for (int i = 0; i < count; ++i)
        numbers << QString::number(first + i);
    return numbers;
}

inline void writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(text), qint64(text.size()));
}

} // namespace FileTest
