/*
 * Exports the library's symbols when building it, and imports them otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(KOVNUMCHECK_LIBRARY)
#define KOVNUMCHECK_EXPORT Q_DECL_EXPORT
#else
#define KOVNUMCHECK_EXPORT Q_DECL_IMPORT
#endif
