#pragma once

#include "kovnumcheck_global.h"

// The module class of the number-check library; the library's page does the work.
class KOVNUMCHECK_EXPORT KOVNumCheck
{
public:
    KOVNumCheck();
};
