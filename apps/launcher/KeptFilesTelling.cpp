#include "KeptFilesTelling.h"

#include <QThread>

KeptFilesTelling::KeptFilesTelling(QObject *parent)
    : QObject(parent)
    , m_recovery(PublicationFolders::takeBack(&m_untold))
{
}

KeptFilesTelling::~KeptFilesTelling()
{
    if (!m_thread)
        return;
    m_thread->requestInterruption();
    m_thread->wait();
}

void KeptFilesTelling::start()
{
    // The worker writes m_lying alone; it is read once the thread has finished.
    m_thread.reset(QThread::create([this] { m_lying = PublicationFolders::tell(m_untold); }));
    connect(m_thread.get(), &QThread::finished, this, [this] {
        PublicationFolders::Recovery recovery = m_recovery;
        recovery.lying = m_lying + recovery.lying;
        emit told(recovery);
    });
    m_thread->start();
}
