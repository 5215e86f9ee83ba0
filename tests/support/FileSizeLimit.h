#pragma once

#include <csignal>

#include <sys/resource.h>

// While it lives, no regular file of this process grows past bytes, as on a full disk: a
// write beyond fails (SIGXFSZ, which would end the process, is ignored meanwhile). Files
// opened elsewhere in the process are held to it too, so keep it to the step under test.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_before);
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_before;
        limit.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }

    // False when the limit could not be set (a test then proves nothing).
    bool isActive() const { return m_active; }

    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_before{};
    bool m_active = false;
    void (*m_signal)(int) = SIG_DFL;
};
