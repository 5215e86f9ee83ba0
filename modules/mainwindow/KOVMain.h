#pragma once

#include "kovmain_global.h"

// The library's module class; it holds nothing.
class KOVMAIN_EXPORT KOVMain
{
public:
    KOVMain();
};
