#pragma once

#include "kovwool_global.h"

// The module class of the anti-abuse check library; the library's page does the work.
class KOVWOOL_EXPORT KOVWool
{
public:
    KOVWool();
};
