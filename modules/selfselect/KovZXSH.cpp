/*
 * Defines the module class's constructor as defaulted.
 */
#include "KovZXSH.h"

KovZXSH::KovZXSH() = default;
