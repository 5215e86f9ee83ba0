/*
 * Tells whether a desktop entry starts something from a given folder: read() loads the file within
 * MaxSize, parse() keeps the first Exec word and the Path of the "[Desktop Entry]" group, and
 * launchesFrom() compares their resolved paths with the folder.
 */
#include "DesktopEntry.h"

#include "UninstallFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

namespace {

// The first word of an Exec value: up to the first blank outside double quotes, with the
// quotes removed and the escapes "\\", "\"", "\`" and "\$" inside them undone.
QString firstWord(const QString &value)
{
    // Double quotes only toggle grouping and never enter the word: "/opt/My App/run" --x gives
    // /opt/My App/run, and an unclosed quote keeps the rest of the value in one word.
    QString word;
    bool quoted = false;
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (quoted && c == QLatin1Char('\\') && i + 1 < value.size()) {
            // Inside quotes a backslash is dropped and the next character kept as it stands; a
            // backslash at the very end falls through and is kept.
            word.append(value.at(++i));
        } else if (!quoted && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            // Leading blanks are skipped while the word is still empty.
            if (!word.isEmpty())
                break;
        } else {
            word.append(c);
        }
    }
    return word;
}

bool atOrInside(const QString &path, const QString &folder)
{
    const QString resolved = UninstallFiles::resolvedPath(path);
    return !resolved.isEmpty() && (resolved == folder || UninstallFiles::isStrictlyInside(resolved, folder));
}

} // namespace

DesktopEntry DesktopEntry::read(const QString &path)
{
    QFile file(path);
    // The size test comes before opening, so an oversized file is never read.
    if (!QFileInfo(path).isFile() || file.size() > MaxSize || !file.open(QIODevice::ReadOnly))
        return DesktopEntry();
    return parse(file.read(MaxSize));
}

DesktopEntry DesktopEntry::parse(const QByteArray &content)
{
    DesktopEntry entry;
    bool inMainGroup = false;
    bool seenExec = false;
    bool seenPath = false;
    const QList<QByteArray> lines = content.split('\n');
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // A later group header, such as an action group, ends the main group, so its Exec
            // lines are ignored.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        if (!inMainGroup || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        // The first of a key counts, as the desktop's own reader takes it.
        if (key == QLatin1String("Exec") && !seenExec) {
            seenExec = true;
            entry.m_program = firstWord(value);
        } else if (key == QLatin1String("Path") && !seenPath) {
            seenPath = true;
            entry.m_path = value;
        }
    }
    return entry;
}

bool DesktopEntry::launchesFrom(const QString &entryPath, const QString &folder)
{
    // The extension test keeps other files from being opened; a match of either the program or the
    // working folder suffices.
    if (folder.isEmpty() || !entryPath.endsWith(QLatin1String(".desktop")))
        return false;
    const DesktopEntry entry = read(entryPath);
    return atOrInside(entry.program(), folder) || atOrInside(entry.workingFolder(), folder);
}
