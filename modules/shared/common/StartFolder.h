#pragma once

#include <QString>

// The folder a file dialog starts in: the folder the user last imported from (or exported to)
// while it exists, else the fallback (the desktop folder unless a dialog names another), else
// the home folder. Qt's file dialog given a folder that does not exist proposes that folder's
// name as the file name. Dialogs remember the folder of the chosen file here too.
class StartFolder
{
public:
    static QString forImport();
    static QString forExport();
    static QString forExport(const QString &fallback);

    // Stores the folder of a file the user chose, for the next dialog. A folder that cannot be
    // stored (a full disk, a read-only database) costs only that convenience: it writes a debug
    // line and returns false, the caller's work goes on.
    static bool rememberImport(const QString &folder);
    static bool rememberExport(const QString &folder);
};
