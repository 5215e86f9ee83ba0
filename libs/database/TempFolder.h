#pragma once

#include "kovdatabase_global.h"

#include <QString>

// The application's private temporary folder: "halvane-<user>" under the system temporary
// folder, mode 0700, so fixed file names inside it are safe. When that name is held by
// another user, the process gets a fresh private folder of its own instead.
class KOVDATABASE_EXPORT TempFolder
{
public:
    // The folder's path, created when missing; "" when no private folder can be made.
    static QString path();
    // True when filePath names an existing file that lies, after resolving links, inside
    // the folder.
    static bool contains(const QString &filePath);
    // True when name, which may come from outside (a server's id, a module name), can be one
    // folder or file name inside the folder: not empty, not "." or "..", and without "/",
    // "\\", NUL or other control characters.
    static bool isPlainName(const QString &name);
};
