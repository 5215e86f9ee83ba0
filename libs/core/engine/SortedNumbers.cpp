/*
 * Turns a model's segment and suffix texts into ascending 64-bit values without repeats, plus the
 * ascending distinct segments of all entries. read() splits the entries into contiguous parts, one
 * per worker, and each part converts, sorts and deduplicates its own runs. unite() then merges
 * those runs pairwise in parallel rounds. A shared atomic flag lets the first text of another form
 * stop every part, and read() then returns false with both members left cleared.
 */
#include "SortedNumbers_p.h"

#include "NumberDigits_p.h"
#include "NumberListModel.h"
#include "ParallelFor_p.h"
#include "PrefetchShared_p.h"

#include <algorithm>
#include <atomic>
#include <iterator>

namespace {

// How many entries ahead the walk fetches their lists.
constexpr int kPrefetchAhead = 16;

// Sorted runs without repeats joined in pairs, the pairs on all threads, until one is left.
std::vector<qint64> unite(std::vector<std::vector<qint64>> runs)
{
    // Each round halves the run count, rounding up: 5 runs become 3, then 2, then 1.
    while (runs.size() > 1) {
        std::vector<std::vector<qint64>> joined((runs.size() + 1) / 2);
        parallelFor(int(joined.size()), [&runs, &joined](int pair, int) {
            std::vector<qint64> &first = runs[size_t(2 * pair)];
            // With an odd count, the last run has no partner and moves on unchanged.
            if (size_t(2 * pair + 1) == runs.size()) {
                joined[size_t(pair)].swap(first);
                return;
            }
            std::vector<qint64> &second = runs[size_t(2 * pair + 1)];
            std::vector<qint64> &out = joined[size_t(pair)];
            out.reserve(first.size() + second.size());
            std::set_union(first.cbegin(), first.cend(), second.cbegin(), second.cend(),
                           std::back_inserter(out));
            // Releasing both inputs at once keeps memory near one copy of the data per round.
            first = std::vector<qint64>();
            second = std::vector<qint64>();
        });
        runs.swap(joined);
    }
    // No runs at all gives an empty result.
    return runs.empty() ? std::vector<qint64>() : std::move(runs.front());
}

} // namespace

bool SortedNumbers::read(const NumberListModel &model)
{
    m_values.clear();
    m_segments.clear();
    const QStringList segments = model.getSegments();
    const QList<QStringList> numbers = model.getNumbers();
    const int entries = qMin(segments.size(), numbers.size());
    const int parts = parallelWorkersFor(entries);
    std::vector<std::vector<qint64>> values(static_cast<size_t>(parts));
    // Segments of entries without numbers, which the values do not show.
    std::vector<std::vector<qint64>> bare(static_cast<size_t>(parts));
    std::atomic_bool digits{true};
    parallelFor(parts, [&](int part, int) {
        // The multiplication is done in qint64 so it cannot overflow; for 10 entries over 3 parts
        // the bounds are 0..3, 3..6 and 6..10.
        const int begin = int(qint64(entries) * part / parts);
        const int end = int(qint64(entries) * (part + 1) / parts);
        std::vector<qint64> &out = values[size_t(part)];
        // The numbers lie about evenly over the entries: room for this part's share and some,
        // so the run is not copied as it grows.
        const size_t share = size_t(qint64(model.getCount()) * (end - begin) / qMax(entries, 1));
        out.reserve(share + share / 8 + 64);
        for (int entry = begin; entry < end; ++entry) {
            // Prefetches only while the entry ahead still lies inside this part.
            if (end - entry > kPrefetchAhead) {
                prefetchShared(numbers.at(entry + kPrefetchAhead));
                prefetchShared(segments.at(entry + kPrefetchAhead));
            }
            const qint64 segment = NumberDigits::segmentValue(segments.at(entry));
            // Once any part has found a bad text, the others stop at their next entry too.
            if (segment < 0 || !digits) {
                digits = false;
                return;
            }
            const QStringList &suffixes = numbers.at(entry);
            if (suffixes.isEmpty())
                bare[size_t(part)].push_back(segment);
            for (const QString &suffix : suffixes) {
                const int value = NumberDigits::suffixValue(suffix);
                if (value < 0) {
                    digits = false;
                    return;
                }
                // Orders values by segment first and suffix second, since a suffix value stays
                // below kSuffixValues.
                out.push_back(segment * NumberDigits::kSuffixValues + value);
            }
        }
        for (std::vector<qint64> *run : {&out, &bare[size_t(part)]}) {
            std::sort(run->begin(), run->end());
            run->erase(std::unique(run->begin(), run->end()), run->end());
        }
    });
    if (!digits)
        return false;

    m_values = unite(std::move(values));
    std::vector<qint64> segmentsHeld;
    // m_values is ascending, so equal segments are adjacent and comparing with the last one kept
    // is enough.
    for (const qint64 value : m_values) {
        const qint64 segment = value / NumberDigits::kSuffixValues;
        if (segmentsHeld.empty() || segmentsHeld.back() != segment)
            segmentsHeld.push_back(segment);
    }
    // The held segments join as one more sorted run, so unite() yields each segment once.
    bare.push_back(std::move(segmentsHeld));
    const std::vector<qint64> all = unite(std::move(bare));
    m_segments.assign(all.cbegin(), all.cend());
    return true;
}
