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

int progressValue(int done, int weight, int total, int offset = 0)
{
    return int(double(done) * weight / total + offset);
}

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
    if (type == FileCompareIntegrate)
        m_weight1 = 100;
}

FileCompare::~FileCompare()
{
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
    if (!compareFiles(false))
        reportFailure();
    emit fileCompared(m_resultList);
}

void FileCompare::export3File()
{
    if (!compareFiles(true))
        reportFailure();
    emit fileCompared(m_resultList);
}

void FileCompare::integrateFile()
{
    if (!integrate())
        reportFailure();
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
    firstModel->mergeSegment();
    secondModel->mergeSegment();
    const QStringList firstSegments = firstModel->getSegments();
    QList<QStringList> firstNumbers = firstModel->getNumbers();
    const QStringList secondSegments = secondModel->getSegments();
    QList<QStringList> secondNumbers = secondModel->getNumbers();
    const int firstCount = qMin(firstSegments.size(), firstNumbers.size());
    const int secondCount = qMin(secondSegments.size(), secondNumbers.size());

    const QString firstBase = QFileInfo(m_files.at(0)).baseName();
    QString secondBase = QFileInfo(m_files.at(1)).baseName();
    const QString bothBase = firstBase + QLatin1Char('_') + secondBase;

    // Intersection. The merged segments ascend, so the second model's are searched by halving;
    // a shared segment's suffixes are split into the common ones and each side's rest.
    NumberTextFile common(resultPath(bothBase + QStringLiteral("_交集_.txt")));
    if (!openResult(common))
        return false;
    const auto secondBegin = secondSegments.cbegin();
    const auto secondEnd = secondSegments.cbegin() + secondCount;
    for (int i = 0; i < firstCount; ++i) {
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
        first.swap(firstRest);
        second.swap(secondRest);
    }
    if (!closeResult(common))
        return false;

    const int secondOffset = m_weight1 + m_weight2;
    if (!remainderPerFile) {
        NumberTextFile rest(resultPath(bothBase + QStringLiteral("_去除交集_.txt")));
        if (!openResult(rest))
            return false;
        writeRemainder(rest, firstSegments, firstNumbers, m_weight2, m_weight1);
        writeRemainder(rest, secondSegments, secondNumbers, m_weight3, secondOffset);
        if (!closeResult(rest))
            return false;
    } else {
        // Two files of one name in different folders: the second remainder must not replace
        // the first.
        if (secondBase == firstBase)
            secondBase += QStringLiteral("_2");
        NumberTextFile firstRest(resultPath(firstBase + QStringLiteral("_去除交集_.txt")));
        if (!openResult(firstRest))
            return false;
        writeRemainder(firstRest, firstSegments, firstNumbers, m_weight2, m_weight1);
        if (!closeResult(firstRest))
            return false;
        NumberTextFile secondRest(resultPath(secondBase + QStringLiteral("_去除交集_.txt")));
        if (!openResult(secondRest))
            return false;
        writeRemainder(secondRest, secondSegments, secondNumbers, m_weight3, secondOffset);
        if (!closeResult(secondRest))
            return false;
    }
    emit progressUpdated(100);
    return true;
}

void FileCompare::writeRemainder(NumberTextFile &file, const QStringList &segments,
                                 QList<QStringList> &numbers, int weight, int offset)
{
    const int count = qMin(segments.size(), numbers.size());
    for (int i = 0; i < count; ++i) {
        emit progressUpdated(progressValue(i + 1, weight, count, offset));
        QStringList &suffixes = numbers[i];
        sortUnique(suffixes);
        const QString &segment = segments.at(i);
        for (const QString &suffix : qAsConst(suffixes))
            file.writeLine(segment, suffix);
    }
}

bool FileCompare::integrate()
{
    emit progressMaxUpdated(100);
    NumberTextFile joined(resultPath(QStringLiteral("整合后文件.txt")));
    if (!openResult(joined))
        return false;
    qint64 total = 0;
    for (const NumberListModel *model : qAsConst(m_models))
        total += model->getCount();

    qint64 written = 0;
    for (const NumberListModel *model : qAsConst(m_models)) {
        const QStringList segments = model->getSegments();
        const QList<QStringList> numbers = model->getNumbers();
        const int count = qMin(segments.size(), numbers.size());
        for (int i = 0; i < count; ++i) {
            const QString &segment = segments.at(i);
            for (const QString &suffix : numbers.at(i)) {
                joined.writeLine(segment, suffix);
                ++written;
                if (written % kIntegrateProgressStep == 0 || written == total)
                    emit progressUpdated(int(double(written) * m_weight1 / total));
            }
        }
    }
    if (!closeResult(joined))
        return false;
    emit progressUpdated(100);
    return true;
}

QString FileCompare::resultPath(const QString &name) const
{
    return m_exportDir + QLatin1Char('/') + name;
}

bool FileCompare::openResult(NumberTextFile &file)
{
    if (file.open())
        return true;
    m_failedPath = file.path();
    return false;
}

bool FileCompare::closeResult(NumberTextFile &file)
{
    if (file.close()) {
        m_resultList.append(file.path());
        return true;
    }
    QFile::remove(file.path());
    m_failedPath = file.path();
    return false;
}

void FileCompare::reportFailure()
{
    emit fileWriteFailed(QStringLiteral("无法写入文件：") + QDir::toNativeSeparators(m_failedPath));
}
