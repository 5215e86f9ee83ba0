#pragma once

#include <QString>

// Where a save writes its file before the file takes the name the user chose. QSaveFile (which
// SaveTarget and the zip writer save through) replaces an earlier file by linking the new one in
// under the name and ".XXXXXX" first, and where the file system keeps no unnamed files it makes
// even a new one under that name: past 248 bytes the file system refuses it, and a file of 249 to
// 255 bytes could be saved once and never replaced. Such a file is written under a short name of
// its own in the same folder instead, which commit() renames over the file chosen once whole;
// every other file is written at the name chosen itself. Either way the file chosen keeps what it
// held until the new one is whole.
class ShortSaveName
{
public:
    explicit ShortSaveName(const QString &path);
    ~ShortSaveName();

    ShortSaveName(const ShortSaveName &) = delete;
    ShortSaveName &operator=(const ShortSaveName &) = delete;

    // Where the writer saves: the path chosen, or the short name.
    QString path() const { return m_short.isEmpty() ? m_chosen : m_short; }

    // Once the writer's save to path() succeeded: the file takes the name chosen (true at once
    // where it has it already). On false the file chosen holds what it held.
    bool commit();

private:
    QString m_chosen;
    // The file chosen, its links followed, as QSaveFile follows them.
    QString m_final;
    // The short name made for the save, empty where none is needed; it goes unless committed.
    QString m_short;
};
