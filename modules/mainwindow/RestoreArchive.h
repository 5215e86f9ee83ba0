#pragma once

#include <QString>

#include <functional>

// The restore's side of a backup archive, without widgets: unpacks it into an extraction
// folder, accepts it only when each of the three files is whole and is the database its name
// says (opened with the password), gives its system database this machine's program and host
// settings (MachineSettings), and stages the three (StagedRestore). Blocks its thread; any
// thread.
class RestoreArchive
{
public:
    // The limit on what an archive may unpack to: the user's file grows with lists and task
    // records, but stays far below this.
    static constexpr qint64 SizeLimit = qint64(4) * 1024 * 1024 * 1024;

    // True when the archive's three databases were staged. False otherwise, with nothing
    // staged and an earlier staged set as it was; the reason goes to the debug output.
    // folder is emptied of the plain files an earlier restore left there, or created. stopped,
    // when given, is asked between two blocks of the extraction and of the staged copies, after
    // each file's check (one step of SQLite, which nothing ends early) and last just before the
    // staged set is committed: a true answer ends the restore, nothing staged.
    static bool stage(const QString &archive, const QString &folder, const QString &password,
                      const std::function<bool()> &stopped = {});
};
