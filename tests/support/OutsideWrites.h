#pragma once

#include "ScopedEnvironment.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Finds the files that code under test created, changed or removed outside the test's own
// folders, the client's data, temporary, web cache and settings folders (Data, tmp, cache,
// bin/cache and config of the run folder tests/run/<name>, as RunInOwnFolder.sh makes it). While it lives, HOME is a fresh, empty
// folder inside the run folder, so the user's own home is never at stake; everything else in
// the run folder is watched (the home with its desktop, which is the export folder the client
// falls back to, and the program folder), and the files beside the run folder, where a name
// that climbs out of a folder lands. Run outside such a run folder, only the home is watched.
class OutsideWrites
{
public:
    OutsideWrites();
    ~OutsideWrites();
    OutsideWrites(const OutsideWrites &) = delete;
    OutsideWrites &operator=(const OutsideWrites &) = delete;

    // The fresh home folder.
    QString home() const { return m_home; }
    // "created", "changed" or "removed", then the path, of each difference since construction.
    QStringList changes() const;

private:
    // Path -> size and modification time.
    using Snapshot = QMap<QString, QString>;
    Snapshot snapshot() const;

    QString m_runFolder;
    std::unique_ptr<QTemporaryDir> m_ownHome;
    QString m_home;
    std::unique_ptr<ScopedEnvironment> m_homeVariable;
    Snapshot m_before;
};
