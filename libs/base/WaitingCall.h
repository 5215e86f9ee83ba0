#pragma once

// Marks a blocking call of the graphical thread while it waits in its local event loop, so
// that code tearing widgets down (the main window's close) can leave them until no such call
// is under way. Calls of other threads are not counted.
//
// Every library carries its own copy of this class; the count is kept on the application
// object, which all of them share.
class WaitingCall
{
public:
    WaitingCall();
    ~WaitingCall();
    WaitingCall(const WaitingCall &) = delete;
    WaitingCall &operator=(const WaitingCall &) = delete;

    // Calls of the graphical thread waiting now.
    static int count();

private:
    static void add(int step);

    bool m_counted = false;
};
