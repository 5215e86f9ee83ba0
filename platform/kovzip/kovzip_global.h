/*
 * Export and import macro for the kovzip library's public symbols.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(KOVZIP_LIBRARY)
/* Set while kovzip itself is built, so UnZip and Zip are exported. */
#define KOVZIP_EXPORT Q_DECL_EXPORT
#else
#define KOVZIP_EXPORT Q_DECL_IMPORT
#endif
