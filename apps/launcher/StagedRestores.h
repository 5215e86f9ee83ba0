#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// Puts the database copies that a restore staged during the last run in place, before the
// connection opens: "sys.kovbak" and "mseg.kovbak" in the program folder, "user.kovbak" in
// the user folder ("../Data"). Each live file is kept under its base name and a 14-digit
// stamp ("sys.20240101120000"), never deleted here.
class StagedRestores
{
public:
    // Renames from to to, never replacing a file; true on success.
    using Rename = std::function<bool(const QString &from, const QString &to)>;
    // True when the file at path is a whole database of the name ("sys.db", "mseg.db",
    // "user.db") that the client can open.
    using Check = std::function<bool(const QString &path, const QString &name)>;

    // When a staged file cannot take the live file's place, the set-aside file is moved back,
    // so the old database opens; the staged file stays for a later start. When a file put in
    // place fails check, every file put in place by this call goes back to its staged name
    // followed by the stamp ("sys.kovbak.20240101120000") and the set-aside files return, so
    // the client starts with the databases it had.
    static void apply(const QString &programFolder, const QDateTime &now, const Check &check,
                      const Rename &rename = defaultRename());

    static Rename defaultRename();
};
