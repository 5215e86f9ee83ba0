/*
 * Exports the symbols when the library itself is built, and imports them for every other user.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(KOVRIDDLE_LIBRARY)
#define KOVRIDDLE_EXPORT Q_DECL_EXPORT
#else
#define KOVRIDDLE_EXPORT Q_DECL_IMPORT
#endif
