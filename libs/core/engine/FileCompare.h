#pragma once

#include "kovcore_global.h"
#include "FileCompareType.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>

class NumberListModel;
class NumberTextFile;
class WorkingFolder;

// Compares two number files, or joins several, from the models the caller imported them into,
// and writes the result files into one folder, in its own thread. Result files are number
// text files (GBK, every line ended by "\r\n"); an existing file of the same name is replaced,
// and a result without numbers is still written, empty.
//
// Comparing (FileCompareIntoTwoFiles, FileCompareIntoThreeFiles) uses the first two files'
// base names and models: "<base1>_<base2>_交集_.txt" holds the numbers both files hold, and
// the remainders ("<base1>_<base2>_去除交集_.txt", or "<base1>_去除交集_.txt" and
// "<base2>_去除交集_.txt") the numbers of one file that the other lacks, first file first.
// Every result lists each number once, ascending. The run reads the two models; when a segment
// is not 7 or a suffix not 4 ASCII digits it merges their segments (mergeSegment()) first, so
// the caller leaves them alone until the result signal and deletes them afterwards. Joining (FileCompareIntegrate) writes "整合后文件.txt" with every number of every
// model, model after model, in storage order and with repeats, and leaves the models as they
// are.
//
// Each result file is written in a hidden working folder of the run's own inside the result
// folder, and gets its name only when whole. The run always ends with fileCompared() or
// fileIntegrated(), whose list holds the full paths of the result files. When a result file
// could not be created, written or named, fileWriteFailed() goes out first. A stopped or failed
// run takes back every file it wrote, puts back the files they replaced and ends with an empty
// list: every final name is as it was, unless another run named a file there meanwhile, which
// stays. A run killed while it names its results leaves them to the next export or comparison
// into the folder, which takes them back the same way (see WorkingFolder). A file of the user's
// that could not return to its name, as another file holds it, goes beside it under a free name
// with " (2)", " (3)", …; fileRenamed() tells the user of each.
class KOVCORE_EXPORT FileCompare : public QThread
{
    Q_OBJECT

public:
    // files: the input paths, in the order of the models. The object has no parent.
    FileCompare(const QStringList &files, FileCompareType type);
    // Stops a run in progress and waits for it.
    ~FileCompare() override;

    // One model per input file, in file order; they stay the caller's.
    void setModel(const QList<NumberListModel *> &models);
    // The folder of the result files.
    void setExportDir(const QString &dir);
    // Stops a run at its next segment; any thread may call it.
    void abort();

signals:
    void fileCompared(const QStringList &resultList);
    void fileIntegrated(const QStringList &resultList);
    // message names the result file that could not be written, for the user, and a name or
    // path too long for the file system as the cause.
    void fileWriteFailed(const QString &message);
    // message tells the user that a file of theirs went beside its name; one per such file,
    // before fileWriteFailed() and the result signal.
    void fileRenamed(const QString &message);
    void progressMaxUpdated(int max);
    void progressUpdated(int i);

protected:
    void run() override;

private:
    void export2File();
    void export3File();
    void integrateFile();

    // The comparison's work; false after a result file could not be written.
    bool compareFiles(bool remainderPerFile);
    // Writes the result files from sides, which takes the two files apart segment by segment
    // (see FileCompare.cpp); false after a result file could not be written.
    template<typename Sides>
    bool writeComparison(Sides &sides, bool remainderPerFile);
    // Writes write(file, i) for each i below count, with progress from offset to
    // offset + weight; false when stopped on the way.
    template<typename Write>
    bool writeSegments(NumberTextFile &file, int count, Write write, int weight, int offset);
    bool integrate();

    QString resultPath(const QString &name) const;
    // Opens the working file of the result path; false (path recorded as failed) when it
    // cannot be created.
    bool openResult(NumberTextFile &file, const QString &path);
    // Gives a working result file its name and lists it; one that was not written whole is
    // removed instead.
    bool closeResult(NumberTextFile &file, const QString &path);
    // Removes the working file of a stopped run; returns true (nothing failed).
    bool stopped(NumberTextFile &file);
    // Takes back a stopped or failed run's results, removes the working folder and reports the
    // files moved beside their names and a failure.
    void endRun(bool written);

    QStringList m_files;
    QList<NumberListModel *> m_models;
    FileCompareType m_type;
    QString m_exportDir;
    // The files of the run while they are written.
    std::unique_ptr<WorkingFolder> m_work;
    // Shares of the progress: intersection, first remainder and second remainder when
    // comparing; the whole join in the first.
    int m_weight1 = 20;
    int m_weight2 = 30;
    int m_weight3 = 50;
    QStringList m_resultList;
    QString m_failedPath;
    std::atomic_bool m_stop{false};
    bool m_stopped = false;
};
