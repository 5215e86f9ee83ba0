#pragma once

#include "kovdatabase_global.h"

class QThread;

// Workers of files the window may stop and let go of without waiting for their end (the backup
// and the restore of the databases): the application's end (aboutToQuit, or QCoreApplication's
// destruction where its loop never ran) asks each still running to stop and waits for them, at
// most EndWaitMs from its first call. One still running then goes no further than its next look
// (stayOutOfExit()): exit destroys what it would use next (Qt's list of database connections,
// which its connection's removal changes, among others), so it waits there until the process
// ends, its files left to the next backup or restore as a kill would leave them.
class KOVDATABASE_EXPORT LetGoThreads
{
public:
    // The most the application's end waits: a worker asked to stop ends within a block of its
    // copies, or once the check of a copy in progress has ended (some 1.3 s for a user database
    // of 200 MB on a loaded machine), after the window's own wait at its close.
    static constexpr int EndWaitMs = 3000;

    // Graphical thread, before thread starts: the end waits for it. It stays listed until it
    // is destroyed.
    static void add(QThread *thread);
    // What the application's end does (again, harmlessly): every listed thread asked to stop and
    // waited for until EndWaitMs after its first call. False where one still ran at the bound.
    static bool end();
    // On a listed thread, where its work is about to touch what the process shares (at each
    // look at its stop, and as a connection of its own goes, once closed): returns at once,
    // except past an end whose wait this thread outlasted, where it never returns.
    static void stayOutOfExit();
    // A listed thread's look at its stop: stayOutOfExit(), then whether the thread was asked to
    // stop.
    static bool stopAsked();

    // Made on the calling thread for as long as it holds what the window needs (a database
    // file's lock): stayOutOfExit() lets the thread go on meanwhile, to its first look once
    // it has let go, as a thread asked to stop ends such a hold at its next look.
    class Holding
    {
    public:
        Holding();
        ~Holding();
        Holding(const Holding &) = delete;
        Holding &operator=(const Holding &) = delete;
    };
};
