/*
 * Defines KOVCORE_EXPORT to export symbols while KOVCORE_LIBRARY is defined, and to import them
 * otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(KOVCORE_LIBRARY)
#define KOVCORE_EXPORT Q_DECL_EXPORT
#else
#define KOVCORE_EXPORT Q_DECL_IMPORT
#endif
