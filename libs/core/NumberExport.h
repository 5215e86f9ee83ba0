#pragma once

#include "kovcore_global.h"
#include "NumberExportType.h"

#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <vector>

class NumberListModel;
class NumberTextFile;

// Writes the numbers of a NumberListModel to number text files in its own thread: one number
// a line, GBK text, every line ended by "\r\n" (the single file of NumberExportAll has no line
// end after its last number). Each file's path is the base path followed by an ending that
// the type gives, such as "_移动_120.txt" or "_第2批_100000.txt"; an existing file of that
// name is replaced.
//
// Give it the model, the base path and the type, call the setters the type reads, connect,
// then start(). The run reads the model without a lock, from several threads that form the
// lines, so the caller leaves the model alone until exportFinished(), which ends every run.
// Files are written, renamed and reported in the same order as by a single thread. Each file is written under a working name and gets
// its counted name only when whole. When a file could not be created or written,
// exportFailed() goes out just before exportFinished(): the files finished before stay, and
// no incomplete file is left under any name. NumberExportByRegion reads the segment database
// from the export thread. NumberExportByCorp reports progress after every segment entry of up
// to 1000 entries, and in about 1000 steps over more.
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
    // Stops a run at its next number or segment entry; the stopped run removes every file it
    // wrote, so none holds part of the list under a counted name. exportFinished() still
    // ends it. Any thread may call it.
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
    // message names the file that could not be written, for the user.
    void exportFailed(const QString &message);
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

    // Gives a working file its counted name; one that was not written whole is removed.
    bool commitFile(NumberTextFile &file, const QString &counted);
    // Records that the run ended at a stop; returns true (nothing failed).
    bool stopped();
    // Records that the run ended at a stop, removing working if given; returns false, which
    // ends the run's remaining work.
    bool halted(NumberTextFile *working = nullptr);
    // Records path as the file that could not be written; returns false.
    bool failed(const QString &path);
    void finish(bool written);

    QString m_basePath;
    int m_batchSize = 100000;
    int m_segmentLength = 7;
    bool m_group = true;
    bool m_city = true;
    std::atomic_bool m_stop{false};
    NumberExportType m_type;
    NumberListModel *m_model;
    QString m_failedPath;
    // The counted files of this run, removed when it stops.
    QStringList m_finished;
    bool m_stopped = false;
};
