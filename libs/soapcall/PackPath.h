#pragma once

#include <QString>

// A pack file's path as the upload splitting names it:
// "<folder>/<file>.<key>_<count>_<number>_<file MD5>". The file name is always read; the
// pack fields stay empty when the suffix has another shape. The number loses its leading
// zeros ("0000000002" gives "2").
class PackPath
{
public:
    explicit PackPath(const QString &path);

    QString fileName() const { return m_fileName; }
    QString key() const { return m_key; }
    QString count() const { return m_count; }
    QString number() const { return m_number; }
    QString fileMd5() const { return m_fileMd5; }

private:
    QString m_fileName;
    QString m_key;
    QString m_count;
    QString m_number;
    QString m_fileMd5;
};
