#pragma once

#include "kovcore_global.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>

// Checks a file queued for upload to a check service and packs it for the upload: size
// limits by type, the count of valid numbers (or segments) against the configured limits,
// unpacking of archives and packing of the numbers into "<work folder>/<base name>.zip".
//
// A number file (any type but "2") is a text file of mobile numbers, one a line, or a zip,
// 7z or rar archive of such files; a segment file (type "2") is a text file of 7-digit
// segments, each standing for 10,000 numbers. The work folder is
// "KOVUnzipFile/<module>/<sub-module>/" in the user's private temporary folder; what is left
// there stays for the next step (FileSplitter) and is replaced by the next preparation.
//
// Plain class, used once: construct, prepare(), then getRtnMsg() on failure or getCount()
// and getLastUploadFileName() on success. Blocking: runs the archive program up to twice,
// each run bounded by 30 s. Callers in different modules pass different module names.
class KOVCORE_EXPORT FilePrepare
{
public:
    // spare has no effect; empty module names become "m" and "c". Creates the work folder.
    // A name that is not one plain folder name (TempFolder::isPlainName) gives no work
    // folder: prepare() then fails without writing anywhere.
    FilePrepare(const QString &file, const QString &fileType, bool spare,
                const QString &moduleName, const QString &subModuleName);

    // chkFileInfo(), chkNumbers(), zipFile(); stops at the first that fails.
    bool prepare();

    QString getRtnMsg() const;
    int getCount() const;
    // The segment file itself for type "2", else the packed archive ("" before packing).
    QString getLastUploadFileName() const;

    bool chkFileInfo();
    bool chkNumbers();
    bool unzipFile();
    bool zipFile();
    bool extractNumberFromTxtFile(const QStringList &files);
    bool extractSegmentFromTxtFile(const QStringList &files);

private:
    bool isSegmentFile() const;
    QStringList workTextFiles() const;

    QString m_file;
    QStringList m_fileList;
    QString m_zipPath;
    bool m_isArchive = false;
    QString m_fileType;
    QFileInfo m_fileInfo;
    QString m_rtnMsg;
    int m_count = 0;
    QStringList m_numbers;
    QStringList m_segments;
    int m_minimum = 0;
    int m_maximum = 0;
    QString m_moduleName;
    QString m_subModuleName;
    QString m_workFolder;
};
