#pragma once

#include "kovzxsh_global.h"

// The module class of the self-selected real-number library; the library's page does the work.
class KOVZXSH_EXPORT KovZXSH
{
public:
    KovZXSH();
};
