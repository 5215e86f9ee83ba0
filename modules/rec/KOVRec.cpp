/*
 * Defines the module class's default constructor; the class holds no state.
 */
#include "KOVRec.h"

KOVRec::KOVRec() = default;
