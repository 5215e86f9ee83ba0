#pragma once

#include "kovcore_global.h"
#include "NumberExportType.h"

#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class NumberListModel;
class NumberTextFile;
class WorkingFolder;

// Writes the numbers of a NumberListModel to number text files in its own thread: one number
// a line, GBK text, every line ended by "\r\n" (the single file of NumberExportAll has no line
// end after its last number). Each file's path is the base path followed by an ending that
// the type gives, such as "_移动_120.txt" or "_第2批_100000.txt". A file of that name is
// replaced, except by the carrier and occurrence files (NumberExportByCorp,
// NumberExportByDuplicate), which take the first free name with " (2)", " (3)", … before
// ".txt" instead; exportRenamed() tells the user of each.
//
// Give it the model, the base path and the type, call the setters the type reads, connect,
// then start(). The run reads the model without a lock, from several threads that form the
// lines, so the caller leaves the model alone until exportFinished(), which ends every run.
// Files are written and reported in the same order as by a single thread, in a hidden working
// folder of the run's own beside them, and all of them get their final names together once
// the last is whole: a stopped or failed run leaves every final name as it was (a file one of
// its files replaced returns there; a name another run took meanwhile keeps that run's file), a
// run killed before the naming leaves none of its files under a final name, and no run opens a
// file of the user's for writing. A run killed while its files take their names (renames, one
// per file) leaves them to the next export or comparison into the folder, which takes them back
// the same way (see WorkingFolder). A file of the user's that could not return to its name, as
// another file holds it, goes beside it under a free name; exportRenamed() tells the user of
// that too, whatever the run's end. When a file could not be created, written or named,
// exportFailed() goes out just before exportFinished(). NumberExportByRegion reads the segment
// database from the export thread. NumberExportByCorp reports progress after every segment
// entry of up to 1000 entries, and in about 1000 steps over more.
class KOVCORE_EXPORT NumberExport : public QThread
{
    Q_OBJECT

public:
    // model stays the caller's; the object has no parent.
    NumberExport(NumberListModel *model, const QString &basePath, NumberExportType type);
    // Stops a run in progress at its next stop point and waits for it.
    ~NumberExport() override;

    // Numbers per file of NumberExportByBatch (1 or more; 100000 unless set), and the
    // progress step of NumberExportAll.
    void setBatchSize(int size);
    // NumberExportByBatch writes every batch when true, only the first one when false.
    void setGroupSate(bool group);
    // NumberExportByRegion groups by city when true (the default), by province when false.
    void setCityOrProvince(bool city);
    // The number of leading digits that NumberExportBySegment groups by (callers pass 2 to 7).
    void setSegment(int length);
    // Stops a run at its next number or segment entry; the stopped run names none of its
    // files, so none holds part of the list under a final name. exportFinished() still ends
    // it. Any thread may call it.
    void abort();

    // The groupings; run() calls the one of the type. Each ends with exportFinished().
    void exportByAll();
    void exportByBatch();
    void exportByCorp();
    void exportByRegion();
    void exportByDuplicate();
    void exportBySegmentByLen(int length);

signals:
    void progressMaxUpdated(int max);
    void progressUpdated(int i);
    // message names the file that could not be written, for the user, and a name or path too
    // long for the file system as the cause.
    void exportFailed(const QString &message);
    // message tells the user that a file took a free name because its own was taken, or that a
    // file of theirs went beside its name; one per such file, before exportFailed() and
    // exportFinished().
    void exportRenamed(const QString &message);
    void exportFinished();

protected:
    void run() override;

private:
    // The groupings' work; false after a file could not be written (see failed()).
    bool writeAll();
    bool writeBatches();
    bool writeByCorp();
    bool writeByRegion();
    bool writeByDuplicate();
    bool writeBySegmentLength(int length);

    // The model's entries grouped by segment.
    class JoinedEntries;
    // One file of the region or leading-digit export: groups of the joined entries.
    struct OutputFile;
    // Writes each file's groups, file by file: formatted on several threads, written in order
    // on this one. afterFile(i) runs once file i is whole (or, for a file without a counted
    // name, once its turn has come), and returns false to stop.
    bool writeFiles(const JoinedEntries &joined, const std::vector<OutputFile> &files,
                    const std::function<bool(int)> &afterFile);
    // Reports each value in from + 1 .. to that is a multiple of step or equals total; false
    // once the stop flag is set after a report.
    bool reportSteps(int from, int to, int step, int total);

    // A working file that is whole and its final name, given at the end of the run.
    struct KeptFile
    {
        QString working;
        QString finalPath;
        // Replaces a file of that name; otherwise takes a free name.
        bool replaces;
        // Of the bytes written (NumberTextFile::digest()); empty where not known.
        QByteArray digest;
    };

    // Runs write in a new working folder, names its files and reports the end.
    void exportWith(const std::function<bool()> &write);
    // Closes file and keeps it for finalPath; false (finalPath recorded as failed) when it
    // was not written whole.
    bool keep(NumberTextFile &file, const QString &finalPath, bool replaces);
    // Gives every kept file its final name; false after one could not take it, with every
    // final name as before.
    bool publishAll();
    // Lets the published files stay for good; false, with every final name as before, when that
    // could not be made to last.
    bool settle();
    // Records that the run ended at a stop; returns true (nothing failed).
    bool stopped();
    // Records that the run ended at a stop; returns false, which ends the run's remaining work.
    bool halted();
    // Records path as the file that could not be written; returns false.
    bool failed(const QString &path);

    QString m_basePath;
    QString m_folder;
    int m_batchSize = 100000;
    int m_segmentLength = 7;
    bool m_group = true;
    bool m_city = true;
    std::atomic_bool m_stop{false};
    NumberExportType m_type;
    NumberListModel *m_model;
    QString m_failedPath;
    std::unique_ptr<WorkingFolder> m_work;
    std::vector<KeptFile> m_kept;
    // For the user: the files that took a free name.
    QStringList m_renamed;
    bool m_stopped = false;
};
