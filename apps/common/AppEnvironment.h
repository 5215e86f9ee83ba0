#pragma once

#include <QString>

// The process set-up that every program of the client does first, before it opens the
// database: the text codec, the plug-in path and the start-up debug line.
class AppEnvironment
{
public:
    // Sets the locale codec explicitly (the sources and every 8-bit text are in it), adds the
    // program folder to the library paths (Qt's own plug-ins stay reachable: the image formats
    // read the splash and the animations; the database driver is registered in code) and
    // writes the start-up line.
    static void prepare(const QString &programFolder);

    // The password of the three database files, a build setting.
    static QString databasePassword();
    // The folder of the user database that the connection opens: programFolder + "/../Data".
    static QString userFolder(const QString &programFolder);
};
