/*
 * Exports the library's classes when building it and imports them everywhere else.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(SSOLINK_LIBRARY)
#define SSOLINK_EXPORT Q_DECL_EXPORT
#else
#define SSOLINK_EXPORT Q_DECL_IMPORT
#endif
