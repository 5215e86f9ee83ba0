#pragma once

#include <QString>

// The folder a file dialog starts in: the folder the user last imported from (or exported to)
// while it exists, else the fallback (the desktop folder unless a dialog names another), else
// the home folder. Qt's file dialog given a folder that does not exist proposes that folder's
// name as the file name.
class StartFolder
{
public:
    static QString forImport();
    static QString forExport();
    static QString forExport(const QString &fallback);
};
