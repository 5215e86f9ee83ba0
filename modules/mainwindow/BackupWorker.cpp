/*
 * Runs one backup on this thread, stops it whenever LetGoThreads reports a stop was asked, and
 * keeps the result for result().
 */
#include "BackupWorker_p.h"

#include <database/LetGoThreads.h>

BackupWorker::BackupWorker(const QString &path, const QStringList &files, const QString &password)
    : m_path(path)
    , m_files(files)
    , m_password(password)
{
}

void BackupWorker::run()
{
    m_result = BackupArchive::write(m_path, m_files, m_password, [] { return LetGoThreads::stopAsked(); });
    LetGoThreads::stayOutOfExit();
}
