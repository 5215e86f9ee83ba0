#pragma once

#include "kovhelpme_global.h"

// The module class of the number-scheme builder library; it holds nothing.
class KOVHELPME_EXPORT KOVHelpMe
{
public:
    KOVHelpMe();
};
