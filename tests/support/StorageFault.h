#pragma once

#include "FileSizeLimit.h"
#include "SqlTestHelpers.h"

#include <memory>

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
            m_full = std::make_unique<FileSizeLimit>(0);
            m_active = m_full->isActive();
        } else {
            m_active = SqlTest::exec(QStringLiteral("PRAGMA query_only = 1"));
        }
    }
    ~StorageFault()
    {
        if (m_kind == ReadOnly)
            SqlTest::exec(QStringLiteral("PRAGMA query_only = 0"));
    }
    StorageFault(const StorageFault &) = delete;
    StorageFault &operator=(const StorageFault &) = delete;

    // False when the fault could not be set up (the test then proves nothing).
    bool isActive() const { return m_active; }

private:
    Kind m_kind;
    bool m_active = false;
    std::unique_ptr<FileSizeLimit> m_full;
};
