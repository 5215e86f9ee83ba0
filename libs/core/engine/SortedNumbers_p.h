#pragma once

#include <QtGlobal>

#include <vector>

class NumberListModel;

// The numbers of a model as ascending values (segment * 10000 + suffix) without repeats, for a
// model whose segments are 7 and whose suffixes 4 ASCII digits, as every imported model's are:
// between such texts value order is text order, so the values sort and compare like the texts
// without a text per number. Built on all threads; the model is only read.
class SortedNumbers
{
public:
    // False, with nothing kept, when a segment or a suffix is of another form.
    bool read(const NumberListModel &model);

    const std::vector<qint64> &values() const { return m_values; }
    // The segment value of every entry, with numbers or without, ascending and once each: the
    // segments of the model with its equal segments joined.
    const std::vector<int> &segments() const { return m_segments; }

private:
    std::vector<qint64> m_values;
    std::vector<int> m_segments;
};
