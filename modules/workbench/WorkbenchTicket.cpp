/*
 * Frees the gate by clearing m_busy when a holding ticket is released, reassigned or destroyed; a
 * move passes the hold along and empties the source ticket.
 */
#include "WorkbenchTicket_p.h"

#include "Workbench_p.h"

WorkbenchTicket::WorkbenchTicket(Workbench *workbench)
    : m_workbench(workbench)
{
}

WorkbenchTicket::WorkbenchTicket(WorkbenchTicket &&other) noexcept
    : m_workbench(other.m_workbench)
{
    other.m_workbench.clear();
}

WorkbenchTicket &WorkbenchTicket::operator=(WorkbenchTicket &&other) noexcept
{
    if (this != &other) {
        release();
        m_workbench = other.m_workbench;
        other.m_workbench.clear();
    }
    return *this;
}

WorkbenchTicket::~WorkbenchTicket()
{
    release();
}

void WorkbenchTicket::release()
{
    // QPointer is null once the workbench is gone, so a late release touches nothing.
    if (m_workbench)
        m_workbench->m_busy = false;
    m_workbench.clear();
}
