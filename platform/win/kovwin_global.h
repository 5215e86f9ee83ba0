/*
 * Defines KOVWIN_EXPORT as Qt's export marker when KOVWIN_LIBRARY is defined, otherwise as its
 * import marker.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(KOVWIN_LIBRARY)
#define KOVWIN_EXPORT Q_DECL_EXPORT
#else
#define KOVWIN_EXPORT Q_DECL_IMPORT
#endif
