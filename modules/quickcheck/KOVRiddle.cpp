/*
 * Defines the module class's default constructor; the class holds no state.
 */
#include "KOVRiddle.h"

KOVRiddle::KOVRiddle() = default;
