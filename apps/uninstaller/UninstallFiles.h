#pragma once

#include <QString>

// File operations of the uninstall, none of which ever follows a symbolic link to act on its
// target: a link found while emptying a folder is removed itself, a link standing where a
// folder is expected is left alone. Paths use "/" and are absolute.
class UninstallFiles
{
public:
    // The path with every link resolved: the canonical path when it exists, else the canonical
    // path of its deepest existing folder followed by the missing pieces. "" when the path is
    // relative or a missing piece is "." or "..".
    static QString resolvedPath(const QString &path);
    // The path with its folder resolved but its last piece kept as it stands, so that a link
    // there names the link itself. "" when the folder cannot be resolved or the last piece is
    // not a plain name.
    static QString entryPath(const QString &path);
    // True when both are resolved paths and child lies below folder (not equal to it).
    static bool isStrictlyInside(const QString &child, const QString &folder);
    // One path piece: not empty, not "." or "..", no separator, NUL or control character.
    static bool isPlainName(const QString &name);

    // True when an entry (file, folder or link, even a dangling one) stands at path.
    static bool FileExists(const QString &path);
    // Makes a file writable and removes it; a link is removed without touching its target.
    static bool removeFile(const QString &path);
    // Removes everything in folder, then folder itself when removeFolder is set. Does nothing
    // when folder is "" or a link.
    static void DeleteFolderContents(const QString &folder, bool removeFolder);
    // Removes folder and its subfolders wherever they hold nothing else; files and links stay.
    static void RemoveEmptyFolderTree(const QString &folder);
    // Removes folder when it is an empty folder (not a link); true when it is gone then.
    static bool removeEmptyFolder(const QString &folder);
};
