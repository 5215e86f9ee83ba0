/*
 * Defines only the module class's defaulted constructor; no state.
 */
#include "KOVVorn.h"

KOVVorn::KOVVorn() = default;
