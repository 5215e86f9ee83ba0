#pragma once

#include "kovrec_global.h"

// The module class of the recommendation library; the library's page does the work.
class KOVREC_EXPORT KOVRec
{
public:
    KOVRec();
};
