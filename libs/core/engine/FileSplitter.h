#pragma once

#include "kovcore_global.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Cuts an upload file into packs of a fixed size, kept in "kovsplit/<md5>_<tag>" of the
// user's private temporary folder until they have been sent. A pack's path is
// "<pack folder>/<file name>.<key>_<count>_<number>_<md5>": a six-digit key shared by the
// packs of one split, the number of packs, the pack number with ten digits from
// 0000000001, and the MD5 of the whole file; the service reads these back from the path.
//
// Packs still in the folder are handed out again, so an interrupted upload resumes with
// the packs it has not sent, under their first key. A split appears in the folder whole
// or not at all: no partial pack is ever handed out.
//
// Plain class, used once per upload: getSplitResult(), send and remove each pack, then
// cleanup(). Blocking; reads the whole file into memory.
class KOVCORE_EXPORT FileSplitter
{
public:
    FileSplitter(const QString &file, const QString &tag, int packSize);

    // The packs to send, in pack order; empty when the file cannot be read, the pack folder
    // cannot be made or a pack cannot be written.
    QStringList getSplitResult();
    // Removes the packs left in the pack folder and the folder itself.
    void cleanup();

    // Reads the file and makes sure its pack folder exists.
    bool prepare();
    // Writes the packs of a new split into the (empty) pack folder.
    QStringList split();
    // Joins the files of folder, in name order, into folder + "/merge.dat"; its path, or ""
    // when it cannot be written.
    QString merge(const QString &folder);

    // A new pack key, 100000 to 999998, drawn from a generator seeded with the time of day.
    static QString getRandPackKey();

private:
    static QStringList packFiles(const QString &folder);

    int m_packSize;
    QString m_file;
    QString m_fileMd5;
    QString m_packFolder;
    QByteArray m_content;
    QString m_tag;
};
