#pragma once

#include "BenchRows.h"
#include "TableHolds.h"

#include <DbTestFixture.h>
#include <WidgetTest.h>

#include <shared/common/ListReader.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <functional>

// How long a task tab holds the window's thread when the user closes it, signs off or quits the
// client while the tab reads a heavy user's list on its reader's thread (ListReader): the tab
// destroyed alone, given the empty account of a sign-off, or destroyed with the application's
// window. Each at moments spread over a read (a tenth, half and nine tenths of the time a
// refresh took to show), the read a refresh's after one task changed (the list read, digested
// and planned), the list shown before. A close or a quit holds the window for the destruction
// and the event loop's turn after it; a sign-off for the longest gap between two turns of the
// event loop until the read in hand has ended (the window makes its small database read at each
// turn, as a running task's tab does at its refresh). The row's time is the longest hold.
namespace ReadStops {

template<typename Tab>
struct Setup
{
    // Stores count tasks as the sync stores them.
    std::function<void(qint64 count)> store;
    // Changes one stored task as the sync would.
    std::function<void()> changeOne;
    // Gives a new tab its provider (where it has one) and a signed-on user's account.
    std::function<void(Tab &tab)> signOn;
    std::function<void()> windowRead;
};

// The moments of a step, as parts of a refresh's time.
constexpr double Moments[] = {0.1, 0.5, 0.9};

template<typename Tab>
BenchRows::Row row(const Setup<Tab> &setup)
{
    return {QStringLiteral("close, sign-off and quit during a read"), {20000, 80000, 300000}, [setup](qint64 count) {
                DbTestFixture fixture;
                setup.store(count);
                // A window of the application holding a tab of a signed-on user that shows the list,
                // one task changed since.
                QWidget *window = nullptr;
                Tab *tab = nullptr;
                int shown = 0;
                const auto open = [&] {
                    window = new QWidget;
                    window->resize(WidgetTest::CheckTabSize);
                    tab = new Tab(window);
                    tab->resize(WidgetTest::CheckTabSize);
                    QObject::connect(tab, &Tab::listShown, [&shown] { ++shown; });
                    setup.signOn(*tab);
                    window->show();
                    const int before = shown;
                    tab->onDataUpdated();
                    while (shown == before)
                        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
                    setup.changeOne();
                };
                // A refresh's time, until its list shows.
                open();
                QElapsedTimer timer;
                timer.start();
                const int before = shown;
                tab->onDataUpdated();
                while (shown == before)
                    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
                const qint64 refreshMs = timer.elapsed();
                delete window;

                qint64 longest = 0;
                QStringList figures;
                const QStringList steps{QStringLiteral("close"), QStringLiteral("sign-off"), QStringLiteral("quit")};
                for (const QString &step : steps) {
                    QStringList holds;
                    for (const double moment : Moments) {
                        open();
                        timer.start();
                        tab->onDataUpdated();
                        while (timer.elapsed() < qint64(moment * refreshMs)) {
                            QApplication::processEvents();
                            QThread::msleep(1);
                        }
                        qint64 held = 0;
                        if (step == QLatin1String("close")) {
                            held = TableHolds::held([&] { delete tab; });
                            delete window;
                        } else if (step == QLatin1String("quit")) {
                            held = TableHolds::held([&] { delete window; });
                        } else {
                            const ListReader *reader = tab->template findChild<ListReader *>();
                            held = TableHolds::held([&] { tab->setAccountInfo({}); },
                                                    [reader] { return !reader->isReading(); }, setup.windowRead);
                            delete window;
                        }
                        longest = std::max(longest, held);
                        holds << QString::number(held);
                    }
                    figures << QStringLiteral("%1 %2 ms").arg(step, holds.join(QLatin1Char('/')));
                }
                return BenchRows::Outcome{0, longest,
                                          QStringLiteral("a refresh shown after %1 ms; holds at a tenth/half/nine "
                                                         "tenths of it: %2")
                                              .arg(refreshMs)
                                              .arg(figures.join(QStringLiteral(", ")))};
            }};
}

} // namespace ReadStops
