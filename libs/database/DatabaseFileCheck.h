#pragma once

#include "kovdatabase_global.h"

#include <QString>

// Tells whether a file is whole and is the client's database of a given name, before it takes
// the place of one: it opens with the password, every page reads back intact, and it holds
// every table that the delivered file of that name brings (no statement of the client creates
// them) with the columns the client's statements name. The tables that
// KOVDataBase::createConnection creates when missing are not required, so an older user
// database passes. Opens a connection of its own; any thread.
class KOVDATABASE_EXPORT DatabaseFileCheck
{
public:
    // name is "sys.db", "mseg.db" or "user.db"; any other name fails.
    static bool isDatabase(const QString &path, const QString &name, const QString &password);
    // The password of the process's open connection; "" before createConnection.
    static QString connectionPassword();
};
