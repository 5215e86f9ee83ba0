#pragma once

#include <QByteArray>
#include <QString>

// What a desktop entry (".desktop" file) starts: the program of its "Exec" key (the first
// word, double quotes grouping) and its "Path" key, from the "[Desktop Entry]" group. The
// uninstaller takes a shortcut for its own only when one of them lies in its program folder.
class DesktopEntry
{
public:
    // Entries are a few hundred bytes; a longer file is no shortcut of ours.
    static constexpr qint64 MaxSize = 64 * 1024;

    // Reads the file at path (following a link); empty fields when it cannot be read, is
    // larger than MaxSize or is no desktop entry.
    static DesktopEntry read(const QString &path);
    static DesktopEntry parse(const QByteArray &content);

    QString program() const { return m_program; }
    QString workingFolder() const { return m_path; }
    // True when the file name ends in ".desktop" and its program or working folder lies in
    // folder (a resolved path) once links are resolved.
    static bool launchesFrom(const QString &entryPath, const QString &folder);

private:
    QString m_program;
    QString m_path;
};
