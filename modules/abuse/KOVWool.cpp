/*
 * Default constructor of the module class, which holds no state.
 */
#include "KOVWool.h"

KOVWool::KOVWool() = default;
