#pragma once

#include "PanelBody_p.h"

#include <QFuture>

#include <atomic>
#include <functional>
#include <memory>

// The panels' decoding threads: two, whichever panel asks, each below the window's share of
// the processors (where both want one, the window goes first: the engine decodes what a panel
// shows in the window's thread). Each check runs with its fetch's flag, which every step of it
// looks at at least every 100 ms of its work.
//
// The threads outlive the application: their pool is never destroyed, for a pool's end waits
// for its threads. At the application's end (aboutToQuit, or QCoreApplication's destruction
// where its loop never ran) the flag of every check not yet ended is set, the queued checks
// are dropped and those running are waited for, at most EndWaitMs: none runs on into exit,
// which destroys what a check uses (Qt's codecs and image readers). A check asked for after
// the end finds its flag set.
class DecodingThreads
{
public:
    using Check = std::function<PanelBody::Checked()>;

    // The most the application's end waits for the checks running: each stops within 100 ms
    // of its work once its flag is set, a second where it has a tenth of a core (its share
    // beside a busy thread of the window's priority).
    static constexpr int EndWaitMs = 3000;

    // Runs check on a decoding thread; cancelled is the flag it looks at.
    static QFuture<PanelBody::Checked> run(const std::shared_ptr<std::atomic_bool> &cancelled, Check check);
    // What the application's end does (again, harmlessly): every check's flag set, the queued
    // ones dropped, the running ones waited for until EndWaitMs after its first call (both
    // aboutToQuit and QCoreApplication's destruction call it). False where one still ran at the
    // bound.
    static bool end();
};
