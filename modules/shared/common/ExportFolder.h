#pragma once

#include <QString>

// The folder the save dialogs start in: the export folder the user last chose, or fallback
// while none is stored.
class ExportFolder
{
public:
    static QString path(const QString &fallback);
};
