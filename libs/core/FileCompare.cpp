/*
 * Runs as a thread that compares two number lists or joins several, reading the segments and
 * numbers of NumberListModel objects and writing text files into the export folder. The type given
 * at construction picks the job: the two comparisons write the numbers both inputs share, then the
 * rest in one file or in one file per input; the join writes every model's numbers into one file.
 * Each file is written to a working path and committed to its name when complete, and the
 * committed paths make up the list the finishing signal carries. Progress runs to 100 in shares
 * set by the weights; abort sets a flag checked per segment, and a stopped run removes the files
 * it committed.
 */
#include "FileCompare.h"

#include "NumberListModel.h"
#include "NumberTextFile_p.h"

#include <base/DebugLine.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// The join reports progress every this many numbers.
constexpr int kIntegrateProgressStep = 100000;

// Maps done of total onto a share of width weight starting at offset: 50 of 200 with weight 40 and
// offset 30 gives 40. Callers pass a total of at least one.
int progressValue(int done, int weight, int total, int offset = 0)
{
    return int(double(done) * weight / total + offset);
}

// Sorts by QString's operator< and drops repeats, so {"3","1","3"} becomes {"1","3"}; the merge
// walk relies on this order being the one QString::compare gives.
void sortUnique(QStringList &suffixes)
{
    std::sort(suffixes.begin(), suffixes.end());
    suffixes.erase(std::unique(suffixes.begin(), suffixes.end()), suffixes.end());
}

} // namespace

FileCompare::FileCompare(const QStringList &files, FileCompareType type)
    : m_files(files)
    , m_type(type)
{
    // A join has a single phase, so its progress takes the whole scale of 100.
    if (type == FileCompareIntegrate)
        m_weight1 = 100;
}

FileCompare::~FileCompare()
{
    // The run must end before its members go; setting the flag first keeps the wait short.
    abort();
    wait();
    DebugLine::write(QStringLiteral("FileCompare Destroyed."));
}

void FileCompare::setModel(const QList<NumberListModel *> &models)
{
    m_models = models;
}

void FileCompare::setExportDir(const QString &dir)
{
    m_exportDir = dir;
}

void FileCompare::abort()
{
    m_stop = true;
}

void FileCompare::run()
{
    switch (m_type) {
    case FileCompareIntoTwoFiles:
        export2File();
        break;
    case FileCompareIntoThreeFiles:
        export3File();
        break;
    case FileCompareIntegrate:
        integrateFile();
        break;
    }
}

void FileCompare::export2File()
{
    // Each job passes through endRun and then emits its result list, also after a failure or a
    // stop.
    endRun(compareFiles(false));
    emit fileCompared(m_resultList);
}

void FileCompare::export3File()
{
    endRun(compareFiles(true));
    emit fileCompared(m_resultList);
}

void FileCompare::integrateFile()
{
    endRun(integrate());
    emit fileIntegrated(m_resultList);
}

bool FileCompare::compareFiles(bool remainderPerFile)
{
    emit progressMaxUpdated(100);
    // The callers always give two files; anything less compares nothing.
    if (m_models.size() < 2 || m_files.size() < 2)
        return true;

    NumberListModel *const firstModel = m_models.at(0);
    NumberListModel *const secondModel = m_models.at(1);
    // mergeSegment must run before the segments are read, since the halving search needs the order
    // it leaves.
    firstModel->mergeSegment();
    secondModel->mergeSegment();
    const QStringList firstSegments = firstModel->getSegments();
    QList<QStringList> firstNumbers = firstModel->getNumbers();
    const QStringList secondSegments = secondModel->getSegments();
    QList<QStringList> secondNumbers = secondModel->getNumbers();
    // Each count is the shorter of segments and number lists, so no index runs past either.
    const int firstCount = qMin(firstSegments.size(), firstNumbers.size());
    const int secondCount = qMin(secondSegments.size(), secondNumbers.size());

    const QString firstBase = QFileInfo(m_files.at(0)).baseName();
    QString secondBase = QFileInfo(m_files.at(1)).baseName();
    const QString bothBase = firstBase + QLatin1Char('_') + secondBase;

    // Intersection. The merged segments ascend, so the second model's are searched by halving;
    // a shared segment's suffixes are split into the common ones and each side's rest.
    const QString commonPath = resultPath(bothBase + QStringLiteral("_交集_.txt"));
    NumberTextFile common(NumberTextFile::workingPath(commonPath));
    if (!openResult(common, commonPath))
        return false;
    const auto secondBegin = secondSegments.cbegin();
    // The search stops at secondCount, so the found index is valid in secondNumbers as well.
    const auto secondEnd = secondSegments.cbegin() + secondCount;
    for (int i = 0; i < firstCount; ++i) {
        if (m_stop)
            return stopped(common);
        emit progressUpdated(progressValue(i + 1, m_weight1, firstCount));
        const QString &segment = firstSegments.at(i);
        const auto found = std::lower_bound(secondBegin, secondEnd, segment);
        if (found == secondEnd || *found != segment)
            continue;
        QStringList &first = firstNumbers[i];
        QStringList &second = secondNumbers[int(found - secondBegin)];
        sortUnique(first);
        sortUnique(second);
        QStringList firstRest;
        QStringList secondRest;
        int a = 0;
        int b = 0;
        // Both lists ascend, so one walk splits them: {"1","2","5"} and {"2","5","7"} write 2 and
        // 5 as common, leaving {"1"} and {"7"}.
        while (a < first.size() && b < second.size()) {
            const int order = QString::compare(first.at(a), second.at(b));
            if (order == 0) {
                common.writeLine(segment, first.at(a));
                ++a;
                ++b;
            } else if (order < 0) {
                firstRest.append(first.at(a++));
            } else {
                secondRest.append(second.at(b++));
            }
        }
        firstRest += first.mid(a);
        secondRest += second.mid(b);
        // Each shared segment's lists now hold only their rest, which the remainder files write;
        // unshared segments keep all their numbers.
        first.swap(firstRest);
        second.swap(secondRest);
    }
    if (!closeResult(common, commonPath))
        return false;

    // The second remainder's progress starts after the intersection and the first remainder.
    const int secondOffset = m_weight1 + m_weight2;
    if (!remainderPerFile) {
        const QString restPath = resultPath(bothBase + QStringLiteral("_去除交集_.txt"));
        NumberTextFile rest(NumberTextFile::workingPath(restPath));
        if (!openResult(rest, restPath))
            return false;
        // writeRemainder fails only on a stop, so its failure discards the file rather than
        // reporting a write error.
        if (!writeRemainder(rest, firstSegments, firstNumbers, m_weight2, m_weight1)
            || !writeRemainder(rest, secondSegments, secondNumbers, m_weight3, secondOffset))
            return stopped(rest);
        if (!closeResult(rest, restPath))
            return false;
    } else {
        // Two files of one name in different folders: the second remainder must not replace
        // the first.
        if (secondBase == firstBase)
            secondBase += QStringLiteral("_2");
        const QString firstRestPath = resultPath(firstBase + QStringLiteral("_去除交集_.txt"));
        NumberTextFile firstRest(NumberTextFile::workingPath(firstRestPath));
        if (!openResult(firstRest, firstRestPath))
            return false;
        if (!writeRemainder(firstRest, firstSegments, firstNumbers, m_weight2, m_weight1))
            return stopped(firstRest);
        if (!closeResult(firstRest, firstRestPath))
            return false;
        const QString secondRestPath = resultPath(secondBase + QStringLiteral("_去除交集_.txt"));
        NumberTextFile secondRest(NumberTextFile::workingPath(secondRestPath));
        if (!openResult(secondRest, secondRestPath))
            return false;
        if (!writeRemainder(secondRest, secondSegments, secondNumbers, m_weight3, secondOffset))
            return stopped(secondRest);
        if (!closeResult(secondRest, secondRestPath))
            return false;
    }
    emit progressUpdated(100);
    return true;
}

// Sorts and deduplicates each segment's numbers before writing, so repeats within one input appear
// once here too.
bool FileCompare::writeRemainder(NumberTextFile &file, const QStringList &segments,
                                 QList<QStringList> &numbers, int weight, int offset)
{
    const int count = qMin(segments.size(), numbers.size());
    for (int i = 0; i < count; ++i) {
        if (m_stop)
            return false;
        emit progressUpdated(progressValue(i + 1, weight, count, offset));
        QStringList &suffixes = numbers[i];
        sortUnique(suffixes);
        const QString &segment = segments.at(i);
        for (const QString &suffix : qAsConst(suffixes))
            file.writeLine(segment, suffix);
    }
    return true;
}

bool FileCompare::integrate()
{
    emit progressMaxUpdated(100);
    const QString joinedPath = resultPath(QStringLiteral("整合后文件.txt"));
    NumberTextFile joined(NumberTextFile::workingPath(joinedPath));
    if (!openResult(joined, joinedPath))
        return false;
    // total comes from getCount and only scales progress; the lines are written as each model
    // holds them, neither sorted nor deduplicated.
    qint64 total = 0;
    for (const NumberListModel *model : qAsConst(m_models))
        total += model->getCount();

    qint64 written = 0;
    for (const NumberListModel *model : qAsConst(m_models)) {
        const QStringList segments = model->getSegments();
        const QList<QStringList> numbers = model->getNumbers();
        const int count = qMin(segments.size(), numbers.size());
        for (int i = 0; i < count; ++i) {
            if (m_stop)
                return stopped(joined);
            const QString &segment = segments.at(i);
            for (const QString &suffix : numbers.at(i)) {
                joined.writeLine(segment, suffix);
                ++written;
                // Reporting every 100,000 numbers and at the last keeps signals few: 250,000
                // numbers report 40, 80 and 100.
                if (written % kIntegrateProgressStep == 0 || written == total)
                    emit progressUpdated(int(double(written) * m_weight1 / total));
            }
        }
    }
    if (!closeResult(joined, joinedPath))
        return false;
    emit progressUpdated(100);
    return true;
}

QString FileCompare::resultPath(const QString &name) const
{
    return m_exportDir + QLatin1Char('/') + name;
}

// A failed open records its path for the message endRun sends.
bool FileCompare::openResult(NumberTextFile &file, const QString &path)
{
    if (file.open())
        return true;
    m_failedPath = path;
    return false;
}

bool FileCompare::closeResult(NumberTextFile &file, const QString &path)
{
    // Only committed files join the result list, so only they are removed after a stop.
    if (file.commit(path)) {
        m_resultList.append(path);
        return true;
    }
    m_failedPath = path;
    return false;
}

// Returns true because a stop is not a write failure: endRun then removes the committed files
// instead of sending the failure message.
bool FileCompare::stopped(NumberTextFile &file)
{
    file.discard();
    m_stopped = true;
    return true;
}

void FileCompare::endRun(bool written)
{
    // A stopped run holds part of the result: none of its files stays.
    if (m_stopped) {
        for (const QString &path : qAsConst(m_resultList))
            QFile::remove(path);
        m_resultList.clear();
    }
    // The message names the path that failed; files committed before it stay, and stay in the
    // list.
    if (!written)
        emit fileWriteFailed(QStringLiteral("无法写入文件：")
                             + QDir::toNativeSeparators(m_failedPath));
}
