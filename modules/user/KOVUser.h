#pragma once

#include "kovuser_global.h"

// The module class of the user account library; it carries nothing.
class KOVUSER_EXPORT KOVUser
{
public:
    KOVUser();
};
