/*
 * Routes every Qt message of the process through handle() into one shared, mutex-guarded store
 * while a DebugCapture lives. The constructor empties the store and installs the handler, keeping
 * the handler it replaced. Warnings and worse are still passed on to that handler, and the
 * destructor puts it back. Every message goes into the full list, and debug messages also go into
 * the debug list. The static counters only read lists handed to them and never touch the store.
 */
#include "DebugCapture.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The static handler has no object to reach, so the lists and the forwarding target live here.
struct Caught
{
    QMutex mutex;
    QStringList debug;
    QStringList all;
    QtMessageHandler previous = nullptr;
};

Caught &caught()
{
    // Function-local static, built on first use and shared with whichever thread logs.
    static Caught instance;
    return instance;
}

} // namespace

DebugCapture::DebugCapture()
{
    QMutexLocker lock(&caught().mutex);
    caught().debug.clear();
    caught().all.clear();
    m_previous = qInstallMessageHandler(&DebugCapture::handle);
    // The lock is still held, so a message from another thread arriving right after the install
    // waits until the previous handler is recorded.
    caught().previous = m_previous;
}

DebugCapture::~DebugCapture()
{
    qInstallMessageHandler(m_previous);
}

QStringList DebugCapture::lines() const
{
    QMutexLocker lock(&caught().mutex);
    return caught().debug;
}

QStringList DebugCapture::takeLines()
{
    QMutexLocker lock(&caught().mutex);
    QStringList lines;
    // Swapping hands the lines back and leaves the store empty in one step under the lock.
    lines.swap(caught().debug);
    return lines;
}

QString DebugCapture::text() const
{
    QMutexLocker lock(&caught().mutex);
    return caught().all.join(QLatin1Char('\n'));
}

int DebugCapture::countSystemLines(const QStringList &lines, const QString &text)
{
    // Matches a quoted date and time, one space, then exactly text with nothing after it; text is
    // escaped so its dots or brackets match literally.
    const QRegularExpression form(QStringLiteral("^\"\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\" ")
                                  + QRegularExpression::escape(text) + QLatin1Char('$'));
    return int(std::count_if(lines.cbegin(), lines.cend(),
                             [&form](const QString &line) { return form.match(line).hasMatch(); }));
}

int DebugCapture::countEndingWith(const QStringList &lines, const QString &text)
{
    return int(std::count_if(lines.cbegin(), lines.cend(),
                             [&text](const QString &line) { return line.endsWith(text); }));
}

int DebugCapture::countTransportFaults(const QStringList &lines)
{
    return lines.filter(QStringLiteral("Network transport error")).size();
}

void DebugCapture::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The previous handler is called after the lock is released, so a handler that itself logs
    // does not block on this mutex.
    QtMessageHandler previous;
    {
        QMutexLocker lock(&caught().mutex);
        caught().all.append(message);
        if (type == QtDebugMsg)
            caught().debug.append(message);
        previous = caught().previous;
    }
    // Debug messages stop here and stay out of the test log.
    if (type != QtDebugMsg && previous)
        previous(type, context, message);
}
