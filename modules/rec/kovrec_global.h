/*
 * KOVREC_EXPORT exports symbols while the library itself is built and imports them elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(KOVREC_LIBRARY)
#define KOVREC_EXPORT Q_DECL_EXPORT
#else
#define KOVREC_EXPORT Q_DECL_IMPORT
#endif
