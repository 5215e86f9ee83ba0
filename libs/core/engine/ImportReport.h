#pragma once

#include "kovcore_global.h"

#include <QString>
#include <QStringList>

// What an import made of the files it was given: the numbers it took from them, the files it
// could not read (whole) and the files that held no number.
class KOVCORE_EXPORT ImportReport
{
public:
    // One file of the import, after those added before: the numbers taken from it, and
    // whether it was read to its end.
    void addFile(const QString &path, qint64 numbers, bool read);
    // The files of another import, after these.
    void append(const ImportReport &other);

    qint64 numbers() const { return m_numbers; }
    QStringList unreadFiles() const { return m_unread; }
    QStringList filesWithoutNumbers() const { return m_withoutNumbers; }

    // For the user: the numbers imported and each file that could not be read or held no
    // number; empty when every file was read and gave numbers.
    QString message() const;

private:
    qint64 m_numbers = 0;
    QStringList m_unread;
    QStringList m_withoutNumbers;
};
