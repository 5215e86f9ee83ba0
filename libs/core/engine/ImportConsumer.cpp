/*
 * Consumer side of the import: run() takes chunks of lines from the shared queue until abort()
 * sets the stop flag, finds the mobile numbers in them and passes them on grouped by seven-digit
 * segment. For each chunk it fills the parallel lists m_segments and m_numbers, where entry i
 * holds a segment's text and the four-digit suffixes found with it. It emits them in
 * childTaskFinished() and then starts afresh. Segment texts are kept across chunks so that equal
 * segments share one string, and counts per input add up in m_numbersPerInput.
 */
#include "ImportConsumer_p.h"

#include "ImportChunk_p.h"
#include "ImportChunkQueue_p.h"
#include "NumberReg.h"
#include "SuffixTexts_p.h"

#include <base/DebugLine.h>

namespace {

constexpr int kSegmentLength = 7;
constexpr int kSuffixLength = 4;
constexpr int kNumberLength = kSegmentLength + kSuffixLength;
// How long an idle consumer waits for a chunk before it looks at its stop flag again.
constexpr int kTakeWaitMs = 10;

bool allDigits(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    }
    return true;
}

// Callers pass digits only: "13812345678" gives 1381234 from position 0 for 7 digits, and 5678
// from position 7 for 4 digits.
int digitValue(QStringView text, int from, int length)
{
    int value = 0;
    for (int i = from; i < from + length; ++i)
        value = value * 10 + (text.at(i).unicode() - '0');
    return value;
}

} // namespace

ImportConsumer::ImportConsumer(ImportChunkQueue *queue)
    : m_queue(queue)
    , m_cellPhoneReg(NumberReg::getCellPhoneReg())
{
}

ImportConsumer::~ImportConsumer()
{
    DebugLine::write(QStringLiteral("ImportConsumer Destroyed."));
}

void ImportConsumer::setBuildType(NumberBuildType type)
{
    m_buildType = type;
}

void ImportConsumer::abort()
{
    m_stop = true;
}

// Lines are not trimmed, so a number with spaces around it is not taken.
bool ImportConsumer::isNumberLine(QStringView line)
{
    // Within "13000000000" .. "19999999999" an all-digit text starts with 1 and then 3 to 9.
    return line.size() == kNumberLength && allDigits(line) && line.at(0) == QLatin1Char('1')
        && line.at(1) >= QLatin1Char('3');
}

QStringList ImportConsumer::extractNumbers(const QString &line)
{
    QStringList numbers;
    int from = 0;
    while ((from = m_cellPhoneReg.indexIn(line, from)) != -1) {
        const QString match = m_cellPhoneReg.cap(0);
        // The pattern's digit classes also admit "|"; such a match is no number, and a
        // number may still begin inside it.
        if (allDigits(match)) {
            numbers.append(match);
            from += match.size();
        } else {
            // The search moves on by one character, so a number that overlaps the rejected match
            // can still be found.
            ++from;
        }
    }
    return numbers;
}

void ImportConsumer::run()
{
    // Made side by side up front: the lists are read for nearly every number.
    m_singleSuffixLists.reserve(SuffixTexts::kValues);
    // Each new entry copies one of these lists, which Qt shares instead of building a new list.
    for (int value = 0; value < SuffixTexts::kValues; ++value)
        m_singleSuffixLists.append(QStringList{SuffixTexts::at(value)});
    while (!m_stop) {
        ImportChunk chunk;
        // A timeout returns false, and the stop flag is checked again.
        if (!m_queue->take(&chunk, kTakeWaitMs))
            continue;
        const int found = takeNumbers(chunk);
        if (m_numbersPerInput.size() <= chunk.input)
            m_numbersPerInput.resize(chunk.input + 1);
        m_numbersPerInput[chunk.input] += found;
        if (!m_segments.isEmpty())
            emit childTaskFinished(m_segments, m_numbers);
        // The receiver then holds the only copy and can move the entries out without copying.
        m_segments = QStringList();
        m_numbers = QList<QStringList>();
        // This is sent after every chunk, whether or not the chunk held numbers.
        emit bufferTaked();
    }
    emit threadDestroy();
}

int ImportConsumer::takeNumbers(const ImportChunk &chunk)
{
    m_segments.reserve(chunk.lineCount());
    m_numbers.reserve(chunk.lineCount());
    // Entries are kept per chunk, because the lists start empty for each chunk.
    m_chunkEntries.clear();
    int found = 0;
    for (int i = 0; i < chunk.lineCount(); ++i) {
        // The numbers found before the stop are still counted and emitted.
        if (m_stop)
            break;
        const QStringView line = chunk.line(i);
        if (m_buildType == NumberBuildFromNumberFile) {
            if (isNumberLine(line)) {
                addNumber(line);
                ++found;
            }
        } else {
            const QStringList numbers = extractNumbers(line.toString());
            for (const QString &number : numbers)
                addNumber(number);
            found += numbers.size();
        }
    }
    return found;
}

void ImportConsumer::addNumber(QStringView number)
{
    const int segment = digitValue(number, 0, kSegmentLength);
    const int suffix = digitValue(number, kSegmentLength, kSuffixLength);
    const int entry = m_chunkEntries.findOrInsert(segment, m_segments.size());
    // A returned entry below the list size is one already made in this chunk: "13812345678"
    // followed by "13812340001" give "1381234" with "5678" and "0001".
    if (entry < m_segments.size()) {
        m_numbers[entry].append(SuffixTexts::at(suffix));
        return;
    }
    const int text = m_segmentTextPositions.findOrInsert(segment, m_segmentTexts.size());
    if (text == m_segmentTexts.size())
        m_segmentTexts.append(number.left(kSegmentLength).toString());
    m_segments.append(m_segmentTexts.at(text));
    m_numbers.append(m_singleSuffixLists.at(suffix));
}
