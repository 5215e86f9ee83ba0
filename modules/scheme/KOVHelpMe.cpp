/*
 * Default constructor of the library's module class, which holds nothing.
 */
#include "KOVHelpMe.h"

KOVHelpMe::KOVHelpMe() = default;
