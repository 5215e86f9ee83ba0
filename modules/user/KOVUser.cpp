/*
 * Defines the module class's empty default constructor, exported from the library.
 */
#include "KOVUser.h"

KOVUser::KOVUser() = default;
