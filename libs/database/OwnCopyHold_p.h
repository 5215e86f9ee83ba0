#pragma once

#include <QtGlobal>

// The backup copies the database files under SQLite's shared locks, held for seconds on a large
// file, and a commit of this process's writes meanwhile would be refused: made while it lives,
// with the database lock held (no operation runs), an OwnCopyHold tells this process's writes
// that its own copy holds the files. They then wait for the copy before they begin, without the
// database lock (the window's reads go on beside the copy), rather than be refused at their
// commits and fail once their bound has passed.
class OwnCopyHold
{
public:
    OwnCopyHold();
    ~OwnCopyHold();

    // Whether a copy of this process holds the files now.
    static bool held();
    // Returns once no copy holds the files: true; false as soon as this thread is asked to stop
    // (QThread::requestInterruption, looked at every PollMs). Call it without the database lock.
    static bool waitUntilLetGo();
    static constexpr int PollMs = 100;
    // How many threads wait in waitUntilLetGo() now.
    static int waiting();

private:
    Q_DISABLE_COPY(OwnCopyHold)
};
