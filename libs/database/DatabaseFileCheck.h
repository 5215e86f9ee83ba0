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
    // Whether the file opens with the password and every page reads back intact (SQLite's
    // quick_check), whatever tables it holds.
    static bool isWhole(const QString &path, const QString &password);
    // Opens the file with the password as the connection does, reads it and closes it, so that
    // SQLite rolls back a write that a crash left half done and removes its journal (a log's
    // commits are taken into the file): the file alone then holds its last committed state.
    // False when it does not open as a database with the password.
    static bool settle(const QString &path, const QString &password);
    // The password of the process's open connection; "" before createConnection.
    static QString connectionPassword();
};
