/*
 * Defines the module class's constructor, which only does the defaults.
 */
#include "KOVNumCheck.h"

KOVNumCheck::KOVNumCheck() = default;
