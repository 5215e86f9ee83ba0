/*
 * Defines WOOLLINK_EXPORT: it exports the marked classes when WOOLLINK_LIBRARY is defined (the
 * library's own build) and imports them otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(WOOLLINK_LIBRARY)
#define WOOLLINK_EXPORT Q_DECL_EXPORT
#else
#define WOOLLINK_EXPORT Q_DECL_IMPORT
#endif
