#pragma once

#include <QString>
#include <QStringList>

// Where the client's three database files and their staged restores lie: "sys.db" and
// "mseg.db" in the program folder, "user.db" in the user folder beside it ("/../Data"). A
// staged restore has the database's base name and the extension ".kovbak"; the launcher puts
// it in place at its next start.
class DatabaseFiles
{
public:
    // The application's folder unless set otherwise (a copied installation under test).
    static QString programFolder();
    static void setProgramFolder(const QString &folder);

    // "sys.db", "user.db", "mseg.db": the entries of a backup, in the order they are added.
    static QStringList names();
    // Whether the database of names() lies in the user folder, which is its user's alone.
    static bool inUserFolder(const QString &name);
    // The database in use, and its staged restore, for one of names().
    static QString live(const QString &name);
    static QString staged(const QString &name);
};
