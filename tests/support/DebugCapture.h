#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Catches the process's debug output while it lives, from every thread. Debug lines are kept;
// warnings and worse still reach the previous handler (and so the test log) and are kept too.
// One at a time per process.
class DebugCapture
{
public:
    DebugCapture();
    ~DebugCapture();
    DebugCapture(const DebugCapture &) = delete;
    DebugCapture &operator=(const DebugCapture &) = delete;

    // The debug lines caught so far, in order.
    QStringList lines() const;
    // As lines(), and forgets them.
    QStringList takeLines();
    // Every message caught so far, of any type, one a line.
    QString text() const;

    // How many of lines are the system's debug line ("yyyy-MM-dd HH:mm:ss" text) for text.
    static int countSystemLines(const QStringList &lines, const QString &text);
    // How many of lines end with text.
    static int countEndingWith(const QStringList &lines, const QString &text);
    // How many of lines tell of a call that a transport fault ended: its deadline, the stall
    // watchdog, its reply cap, a lost connection. An aborted call writes no such line.
    static int countTransportFaults(const QStringList &lines);

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);

    QtMessageHandler m_previous;
};
