#pragma once

#include "kovwin_global.h"

#include <QString>

// A folder only its user may enter, for fixed names that another local user must not be able
// to take first: the per-user temporary folder, the folder of the single-instance lock.
class KOVWIN_EXPORT PrivateFolder
{
public:
    // Creates path with mode 0700 (missing parents as usual), or sets an existing real folder
    // of this user to 0700. False when path is another user's, a link or no folder, or cannot
    // be made.
    static bool make(const QString &path);
};
