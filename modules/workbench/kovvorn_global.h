/*
 * Export and import macro for the kovvorn library's public symbols.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(KOVVORN_LIBRARY)
/* Set while the library itself is built, so its symbols are exported. */
#define KOVVORN_EXPORT Q_DECL_EXPORT
#else
#define KOVVORN_EXPORT Q_DECL_IMPORT
#endif
