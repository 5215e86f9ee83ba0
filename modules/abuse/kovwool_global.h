/*
 * Exports the library's symbols when KOVWOOL_LIBRARY is defined, and imports them otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(KOVWOOL_LIBRARY)
#define KOVWOOL_EXPORT Q_DECL_EXPORT
#else
#define KOVWOOL_EXPORT Q_DECL_IMPORT
#endif
