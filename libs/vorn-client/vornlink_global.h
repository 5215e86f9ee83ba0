/*
 * Exports the library's classes when building it, imports them otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VORNLINK_LIBRARY)
#define VORNLINK_EXPORT Q_DECL_EXPORT
#else
#define VORNLINK_EXPORT Q_DECL_IMPORT
#endif
