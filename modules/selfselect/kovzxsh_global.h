/*
 * Exports the library's symbols when KOVZXSH_LIBRARY is defined, else imports them.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(KOVZXSH_LIBRARY)
#define KOVZXSH_EXPORT Q_DECL_EXPORT
#else
#define KOVZXSH_EXPORT Q_DECL_IMPORT
#endif
