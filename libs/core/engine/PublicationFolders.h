#pragma once

#include "kovcore_global.h"

#include <QList>
#include <QPair>
#include <QString>

// The working folders in which an export or comparison began to publish its files and has not
// settled (see WorkingFolder), kept in the program's local settings (the registry stand-in), so
// that the files of the user's a killed task left in one come back when the client starts, not
// only when the next task writes into the same folder. A folder stays noted until it is gone.
class KOVCORE_EXPORT PublicationFolders
{
public:
    // A file of the user's that came back: the path it had and the one it came back to, its own
    // or a free name beside it (" (2)", …) where another file holds its own. The path it had is
    // empty for a kept file that nothing named (its working folder's name for it, "<n>.kept",
    // is the one it came back to, or beside it).
    using Returned = QPair<QString, QString>;

    // Notes the working folder at working, with the device of its folder, before its first
    // publication; false when the settings could not be written (the next task in its folder
    // still takes it back).
    static bool add(const QString &working);
    // Forgets the working folders, in one write of the settings.
    static void remove(const QStringList &workings);
    // Takes back the publications of every noted working folder whose task is gone, with those
    // of the other working folders of its folder, as the next task there would, and forgets
    // each that is gone then. One whose folder cannot be reached or lies on another device than
    // noted (its drive not mounted), or whose task may still run, stays noted. Run at start,
    // before anything else publishes.
    static QList<Returned> takeBack();
};
