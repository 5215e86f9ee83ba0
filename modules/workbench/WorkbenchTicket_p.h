#pragma once

#include <QPointer>

class Workbench;

// The workbench's one-task gate, held while an operation is prepared (Workbench::take()).
// Move-only; frees the gate when it goes unless a started task took the gate over, so no path
// that starts nothing can keep the workbench busy. Safe to outlive the workbench.
class WorkbenchTicket
{
public:
    WorkbenchTicket() = default;
    WorkbenchTicket(WorkbenchTicket &&other) noexcept;
    WorkbenchTicket &operator=(WorkbenchTicket &&other) noexcept;
    WorkbenchTicket(const WorkbenchTicket &) = delete;
    WorkbenchTicket &operator=(const WorkbenchTicket &) = delete;
    ~WorkbenchTicket();

    // Whether this ticket holds the gate.
    explicit operator bool() const { return !m_workbench.isNull(); }
    void release();

private:
    friend class Workbench;
    explicit WorkbenchTicket(Workbench *workbench);

    QPointer<Workbench> m_workbench;
};
