#pragma once

#include <TestBound.h>

#include <QSignalSpy>

// A tab that reads its list on a thread of its own (a ListReader) shows it once the event loop
// brings the read back, and then emits listShown(). A test runs the step that asks for the list
// (a refresh, a filter's click) through these, which wait for the tab to show it within the
// test's bound.
namespace ListShown {

// Runs step and waits until tab has shown a list read after it; false when the bound passed.
template <typename Tab, typename Step>
bool after(Tab &tab, Step step)
{
    QSignalSpy shown(&tab, &Tab::listShown);
    step();
    return TestBound::waitUntil([&shown] { return !shown.isEmpty(); });
}

// Refreshes tab and waits until it shows the list it read.
template <typename Tab>
bool refreshed(Tab &tab)
{
    return after(tab, [&tab] { tab.onDataUpdated(); });
}

} // namespace ListShown
