/*
 * Exports the page library's symbols when building it, and imports them otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(KOVPAGE_LIBRARY)
#define KOVPAGE_EXPORT Q_DECL_EXPORT
#else
#define KOVPAGE_EXPORT Q_DECL_IMPORT
#endif
