#pragma once

#include <QString>

// One shortcut of "install.xml": link is its file name, pos "desktop", "program" or another
// word (the app folder).
struct CShortCutInfo
{
    QString link;
    QString target;
    QString pos;
    QString param;
};
