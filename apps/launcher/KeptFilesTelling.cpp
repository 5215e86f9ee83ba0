/*
 * Tells the start-up recovery of kept files: the constructor takes back at once, a worker thread
 * walks the waiting folders, and finished merges both into told.
 */
#include "KeptFilesTelling.h"

#include <QEvent>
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
    m_thread.reset(QThread::create([this, stopped = m_stopped] {
        if (!stopped)
            m_lying = PublicationFolders::tell(m_untold);
    }));
    connect(m_thread.get(), &QThread::finished, this, [this] {
        PublicationFolders::Recovery recovery;
        // Once stopped, told carries an empty Recovery; otherwise the walk's files come before the
        // take-back's.
        if (!m_stopped) {
            recovery = m_recovery;
            recovery.lying = m_lying + recovery.lying;
        }
        emit told(recovery);
    });
    m_thread->start();
}

void KeptFilesTelling::stop()
{
    m_stopped = true;
    if (m_thread)
        m_thread->requestInterruption();
}

bool KeptFilesTelling::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close)
        stop();
    return QObject::eventFilter(watched, event);
}
