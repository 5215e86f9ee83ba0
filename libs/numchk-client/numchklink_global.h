/*
 * Makes NUMCHKLINK_EXPORT export the classes when NUMCHKLINK_LIBRARY is defined for the library's
 * own build, and import them otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(NUMCHKLINK_LIBRARY)
#define NUMCHKLINK_EXPORT Q_DECL_EXPORT
#else
#define NUMCHKLINK_EXPORT Q_DECL_IMPORT
#endif
