#pragma once

#include "kovvorn_global.h"

// The workbench library's module class; the library's page is FormVorn.
class KOVVORN_EXPORT KOVVorn
{
public:
    KOVVorn();
};
