#pragma once

#include <QIcon>

// The uninstaller's own icon, drawn here: a box of the product with a red removal arrow.
class AppIcon
{
public:
    static QIcon icon();
};
