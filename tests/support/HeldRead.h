#pragma once

#include <TestBound.h>

#include <shared/common/ListReader.h>

#include <QSemaphore>
#include <QString>
#include <QTest>
#include <QWidget>

#include <atomic>
#include <memory>

// A step of a task tab's user (closing the tab, signing off, quitting) taken while a work holds
// the tab's list reader, as a heavy user's read holds it for seconds: a step that waited for the
// reader's work would return only once the work had given up waiting, at the test's bound.
namespace HeldRead {

// The steps, as the rows of a test's column "step".
inline void addSteps()
{
    QTest::addColumn<QString>("step");
    QTest::newRow("close") << QStringLiteral("close");
    QTest::newRow("sign-off") << QStringLiteral("sign-off");
    // The application's window goes with the tab.
    QTest::newRow("quit") << QStringLiteral("quit");
}

// Takes step on tab (signed on, its list shown) while a work holds its reader; whether the step
// returned before the work ended, leaving the reader idle after a sign-off (the next account's
// list is not read after the one that went). Waits for the work to end afterwards.
template<typename Tab>
bool stepLetsGoOfTheReadInHand(const QString &step, std::unique_ptr<Tab> signedOn)
{
    struct State
    {
        QSemaphore started;
        QSemaphore held;
        std::atomic_bool ended{false};
    };
    // The work may outlive its reader.
    const auto state = std::make_shared<State>();
    auto window = std::make_unique<QWidget>();
    Tab *tab = signedOn.release();
    tab->setParent(window.get());
    ListReader *reader = tab->template findChild<ListReader *>();
    reader->read(
        [state] {
            state->started.release();
            state->held.tryAcquire(1, TestBound::remainingMs());
            state->ended = true;
        },
        [] {});
    if (!state->started.tryAcquire(1, TestBound::remainingMs()))
        return false;
    bool idle = true;
    if (step == QLatin1String("close")) {
        delete tab;
    } else if (step == QLatin1String("quit")) {
        window.reset();
    } else {
        tab->setAccountInfo({});
        idle = !reader->isReading();
    }
    const bool returnedFirst = !state->ended;
    state->held.release();
    return TestBound::waitUntil([state] { return bool(state->ended); }) && returnedFirst && idle;
}

} // namespace HeldRead
