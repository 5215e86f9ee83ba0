/*
 * Runs one restore on this thread with a stop check that polls LetGoThreads, and keeps the result
 * for staged().
 */
#include "RestoreWorker_p.h"

#include "RestoreArchive.h"

#include <database/LetGoThreads.h>

RestoreWorker::RestoreWorker(const QString &archive, const QString &folder, const QString &password)
    : m_archive(archive)
    , m_folder(folder)
    , m_password(password)
{
}

void RestoreWorker::run()
{
    m_staged = RestoreArchive::stage(m_archive, m_folder, m_password, [] { return LetGoThreads::stopAsked(); });
    LetGoThreads::stayOutOfExit();
}
