#pragma once

#include <base/StagedSet.h>

#include <QString>

#include <functional>

// Stages the database files of an unpacked backup for the launcher to put in place at its
// next start, as one set (StagedSet): all three or none, whatever moment a kill or a power
// loss hits. The copies are written and brought onto the disk under names of their own set,
// one commit makes them the staged set, replacing an earlier restore's not yet applied (the
// newest choice wins), and then they take the staged names. The databases in use are never
// touched. The user's database is staged with mode 0600. Blocks its thread; any thread.
class StagedRestore
{
public:
    // Stages folder's "sys.db", "mseg.db" and "user.db". False when one is missing or a copy
    // fails, or stopped (asked between two blocks of the copies and last just before the
    // commit) answers true; the staged files then stay as they were. True once the set is
    // committed: should a copy then fail to take its staged name, the next start puts it
    // there. step is called before each step that changes a file (tests stop the process
    // there). sync brings a copy's bytes onto the disk (DurableFile::sync where empty; tests
    // see the order of the steps by it), true once done.
    using Sync = std::function<bool(const QString &path)>;
    static bool stage(const QString &folder, const std::function<bool()> &stopped = {},
                      const StagedSet::Step &step = {}, const Sync &sync = {});
};
