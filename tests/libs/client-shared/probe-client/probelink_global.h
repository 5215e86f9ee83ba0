/*
 * Exports the library's symbols when building it, and imports them for its users.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(PROBELINK_LIBRARY)
#define PROBELINK_EXPORT Q_DECL_EXPORT
#else
#define PROBELINK_EXPORT Q_DECL_IMPORT
#endif
