/*
 * Switches the library's export macro between exporting and importing its symbols.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(KOVDATABASE_LIBRARY)
#define KOVDATABASE_EXPORT Q_DECL_EXPORT
#else
#define KOVDATABASE_EXPORT Q_DECL_IMPORT
#endif
