#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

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

// The file's inode and the time its content last changed: equal for the same file, untouched
// (a rename keeps both).
inline QPair<qulonglong, qint64> identity(const QString &path)
{
    struct stat status{};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return {status.st_ino, status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec};
}

// Writes text over the file's start and sets its modification time back, as an editor whose
// user keeps the time (touch -r, cp -p) leaves it; only its change time tells.
inline void editInPlace(const QString &path, const QByteArray &text)
{
    struct stat before{};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QCOMPARE(file.write(text), qint64(text.size()));
    file.close();
    const timespec times[2] = {before.st_atim, before.st_mtim};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// Every entry of dir, hidden ones (a working folder left behind) included, sorted.
inline QStringList entriesOf(const QString &dir)
{
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

} // namespace FileTest
