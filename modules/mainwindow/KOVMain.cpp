/*
 * Defines the constructor of the library's empty module class.
 */
#include "KOVMain.h"

KOVMain::KOVMain() = default;
