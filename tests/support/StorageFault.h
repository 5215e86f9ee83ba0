#pragma once

#include "SqlTestHelpers.h"

#include <csignal>
#include <sys/resource.h>

// While it lives, the process's database connection (DbTestFixture) can store nothing, as on
// a user's full disk or read-only data file:
// - Full: no file of the process takes another byte (the file size limit at 0), so the
//   journal and the pages of a write cannot be written. Screenshots cannot be saved meanwhile.
// - ReadOnly: the connection refuses every write.
// Reads keep working; everything is as before once it is gone.
class StorageFault
{
public:
    enum Kind { Full, ReadOnly };

    explicit StorageFault(Kind kind)
        : m_kind(kind)
    {
        if (m_kind == Full) {
            // A write past the limit would otherwise end the process.
            m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            getrlimit(RLIMIT_FSIZE, &m_oldLimit);
            rlimit none = m_oldLimit;
            none.rlim_cur = 0;
            m_active = setrlimit(RLIMIT_FSIZE, &none) == 0;
        } else {
            m_active = SqlTest::exec(QStringLiteral("PRAGMA query_only = 1"));
        }
    }
    ~StorageFault()
    {
        if (m_kind == Full) {
            setrlimit(RLIMIT_FSIZE, &m_oldLimit);
            std::signal(SIGXFSZ, m_oldHandler);
        } else {
            SqlTest::exec(QStringLiteral("PRAGMA query_only = 0"));
        }
    }
    StorageFault(const StorageFault &) = delete;
    StorageFault &operator=(const StorageFault &) = delete;

    // False when the fault could not be set up (the test then proves nothing).
    bool isActive() const { return m_active; }

private:
    Kind m_kind;
    bool m_active = false;
    rlimit m_oldLimit{};
    void (*m_oldHandler)(int) = SIG_DFL;
};
