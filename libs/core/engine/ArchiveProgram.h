#pragma once

#include "kovcore_global.h"

#include <QString>
#include <QStringList>

// Runs the archive program, 7-Zip's command-line 7z (the build setting KOV_ARCHIVER names
// it), for the preparation of upload files. Arguments go as a list, file names after "--"
// and taken literally ("-spd": a "*" or "?" in a user's file name matches nothing else);
// a run counts only when the program ends by itself within 30 s with exit code 0.
// Unpacking gives an empty password ("-p") and no input, so an archive that asks for a
// password fails at once. Blocking; any thread.
class KOVCORE_EXPORT ArchiveProgram
{
public:
    // Unpacks every file of archive (zip, 7z and whatever else the program reads) into
    // folder without the archive's folders, replacing files of the same name. Only regular
    // files arrive: links and folders of the archive are dropped, nothing is written
    // outside folder, and an archive that would unpack to more than 64 MiB is refused.
    // What the program says goes to logFile, which is truncated first.
    static bool unpack(const QString &archive, const QString &folder, const QString &logFile);
    // Packs files into a new zip archive at zipPath, each under its file name; true when
    // the archive is there.
    static bool pack(const QString &zipPath, const QStringList &files);

private:
    static bool run(const QStringList &arguments, const QString &outputFile, QByteArray *output);
};
