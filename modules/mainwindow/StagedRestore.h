#pragma once

#include <QString>

#include <functional>

// Stages the database files of an unpacked backup for the launcher to put in place at its
// next start. All three or none: each copy is written under a temporary name beside its
// staged name, and only when every copy is whole do they replace the staged files together,
// including those of an earlier restore not yet applied (the newest choice wins). The
// databases in use are never touched. The user's database is staged with mode 0600.
class StagedRestore
{
public:
    // Stages folder's "sys.db", "mseg.db" and "user.db". False when one is missing or a copy
    // fails, or stopped (asked between two blocks of the copies and once more just before the
    // copies take their names) answers true; the staged files then stay as they were.
    static bool stage(const QString &folder, const std::function<bool()> &stopped = {});
};
