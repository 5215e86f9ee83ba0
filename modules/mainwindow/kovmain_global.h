/*
 * Exports the module's symbols when building the library, and imports them elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(KOVMAIN_LIBRARY)
#define KOVMAIN_EXPORT Q_DECL_EXPORT
#else
#define KOVMAIN_EXPORT Q_DECL_IMPORT
#endif
