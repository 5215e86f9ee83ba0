#pragma once

#include <QString>

// One installed file of "install.xml": its name, its type ("app", "data" or another word) and
// the subdir appended unchanged to the type's base folder.
struct CFileLocationInfo
{
    QString name;
    QString type;
    QString subdir;
};
