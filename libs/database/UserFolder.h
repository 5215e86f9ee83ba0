#pragma once

#include "kovdatabase_global.h"

#include <QString>

// The user folder ("<program>/../Data") is its user's alone: it holds "user.db" with the
// staged and set-aside copies of a restore ("user.kovbak", "user.<stamp>", ...) and the key
// of remembered passwords. The database password is the same in every installation, so any
// local user who can read the file can open it.
class KOVDATABASE_EXPORT UserFolder
{
public:
    // Sets the folder to mode 0700, and "user.db", every copy of it ("user.*") and the key
    // file to 0600. What cannot be changed (a file of another user) stays as it is.
    static void makePrivate(const QString &folder);
    // Sets a file put into the folder to 0600; false when that fails.
    static bool makeFilePrivate(const QString &path);
    // The key of the remembered passwords in folder.
    static QString keyFile(const QString &folder);
};
