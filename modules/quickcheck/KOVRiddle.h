#pragma once

#include "kovriddle_global.h"

// The module class of the quick-check library; the library's page does the work.
class KOVRIDDLE_EXPORT KOVRiddle
{
public:
    KOVRiddle();
};
