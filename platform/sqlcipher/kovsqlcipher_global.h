/*
 * Exports the library's symbols when KOVSQLCIPHER_LIBRARY is defined and imports them otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(KOVSQLCIPHER_LIBRARY)
#define KOVSQLCIPHER_EXPORT Q_DECL_EXPORT
#else
#define KOVSQLCIPHER_EXPORT Q_DECL_IMPORT
#endif
