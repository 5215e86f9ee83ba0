#pragma once

#include <QString>

// The quick check's files in the user's data folder ("<program>/../Data/<user code>/").
// User codes and server ids come from outside: one that is not a plain name gives no
// path, so no file is read or written for it.
class ShkjFiles
{
public:
    // "<program>/../Data/<user code>/cache/shkj/upload/<ltf id>.rtn": the service's message
    // for a file it took with some invalid data; "" for an unsafe name.
    static QString rtnFilePath(const QString &userCode, const QString &ltfId);
    // Writes the message in the local code page, replacing an older file; false on failure.
    static bool writeRtn(const QString &userCode, const QString &ltfId, const QString &text);
    // The stored message; "" when there is none.
    static QString readRtn(const QString &userCode, const QString &ltfId);

private:
    static QString cacheFolder(const QString &userCode);
};
