/*
 * Exports the symbols when building the library and imports them everywhere else.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(KOVUSER_LIBRARY)
#define KOVUSER_EXPORT Q_DECL_EXPORT
#else
#define KOVUSER_EXPORT Q_DECL_IMPORT
#endif
