/*
 * Exports the library's symbols when building it, and imports them otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(KOVHELPME_LIBRARY)
#define KOVHELPME_EXPORT Q_DECL_EXPORT
#else
#define KOVHELPME_EXPORT Q_DECL_IMPORT
#endif
