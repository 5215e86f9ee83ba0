#pragma once

#include <QtGlobal>

// The progress pairs (max, current) of joining equal neighbours of sorted entries one at a
// time, thinned to about 1000 steps: every step up to that many entries, and the first and
// the last step always. Fed with the lengths of the runs of equal entries in order.
class MergeProgress
{
public:
    explicit MergeProgress(int entries)
        : m_entries(entries)
        , m_stride(qMax(1, entries / kSteps))
    {
    }

    // The steps of the next run, of length entries: report(max, current) for those sent.
    // While run g is being joined the list holds g joined entries plus every entry not
    // reached yet.
    template<typename Report>
    void addRun(int length, Report report)
    {
        const int unreached = m_entries - m_first;
        for (int joined = 0; joined < length; ++joined, ++m_step) {
            if (m_step % m_stride == 0 || m_step == m_entries - 1)
                report(m_run + unreached - joined, m_run + 1);
        }
        m_first += length;
        ++m_run;
    }

private:
    static constexpr int kSteps = 1000;

    int m_entries;
    int m_stride;
    int m_step = 0;
    int m_first = 0;
    int m_run = 0;
};
