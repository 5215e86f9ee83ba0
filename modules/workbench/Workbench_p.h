#pragma once

#include "NumberMoveDirection.h"
#include "WorkbenchTicket_p.h"

#include <core/engine/NumberBuildType.h>
#include <core/engine/NumberExportType.h>
#include <core/engine/NumberProcessType.h>

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QRegExp>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class NumberExport;
class NumberListModel;
class QThread;

// The work of the number workbench, without its view: the source and target lists, the one
// task that may run at a time (one worker of the core library, owned here) and the load the
// lists may reach. Each operation takes the gate as a Ticket from take(); a ticket that no
// running task took over frees the gate when it goes, so no path can keep the workbench busy.
// A task frees the gate when its result arrives or its worker ends without one.
//
// Results replace the lists' models; the old model is deleted after sourceReplaced() or
// targetReplaced() tells the view. Refusals free the gate before refused() is emitted, and
// refused(), exported(), copied() and importIncomplete() are the last thing an operation does:
// a receiver may destroy the workbench from a box it shows.
//
// Graphical thread only (the models are shown by views).
class Workbench : public QObject
{
    Q_OBJECT

public:
    enum List { Source = 0, Target = 1 };

    enum class Refusal {
        Busy,
        NoNumbers,
        Overload,
        ClipboardEmpty,
        SegmentFileTooLarge,
        CopyOverload,
        NothingToCopy
    };

    // What a move takes from one list to the other.
    struct MoveRule {
        enum Kind { All, Matching, Range };
        Kind kind = All;
        // Matching: the numbers that every expression matches as a whole.
        QList<QRegExp> expressions;
        // Range: from low to high, compared as text.
        QString low;
        QString high;
    };

    using Ticket = WorkbenchTicket;

    explicit Workbench(QObject *parent = nullptr);
    // Stops and waits for a running worker before the models it reads go.
    ~Workbench() override;

    NumberListModel *sourceModel() const { return m_sourceModel; }
    NumberListModel *targetModel() const { return m_targetModel; }
    NumberListModel *model(List list) const { return list == Source ? m_sourceModel : m_targetModel; }
    // Take a new model for a list; the old one is deleted.
    void setSourceModel(NumberListModel *model);
    void setTargetModel(NumberListModel *model);

    bool isIdle() const { return !m_busy; }
    // Milliseconds since the last timed task started; 0 before the first.
    qint64 elapsed() const;
    // The lists' numbers in units of load.
    qint64 heldLoad() const;

    // The gate when free; otherwise an empty ticket and refused(Busy).
    Ticket take();
    // Whether the lists held plus this input stay within the load limit; false with the
    // ticket released and refused(Overload) otherwise. Input: a pasted text, files, or a
    // number of segments to generate.
    bool admits(Ticket &ticket, const QString &text);
    bool admits(Ticket &ticket, const QStringList &files);
    bool admits(Ticket &ticket, int segments);
    // False with the ticket released and refused(NoNumbers) for a list without numbers.
    bool hasNumbers(Ticket &ticket, List list);

    void clear(Ticket ticket, List list);
    // Add to the source list: numbers read from files or a text, or generated from segments
    // (the whole lines of a GBK segment file that are valid segments, for generateFromFile).
    void importFiles(Ticket ticket, const QStringList &files, NumberBuildType type);
    void importText(Ticket ticket, const QString &text);
    void generate(Ticket ticket, const QStringList &segments);
    void generateFromFile(Ticket ticket, const QString &path);
    void move(Ticket ticket, NumberMoveDirection direction, const MoveRule &rule);
    // Sorts, shuffles or cleans a list; the black list is read from blackListFile.
    void process(Ticket ticket, List list, NumberProcessType type);
    void removeBlackList(Ticket ticket, List list, const QString &blackListFile);
    void copy(Ticket ticket, List list);
    // Writes a list to files named from prefix; configure sets the type's options.
    void exportList(Ticket ticket, List list, const QString &prefix, NumberExportType type,
                    const std::function<void(NumberExport *)> &configure = {});

    // The whole lines of a segment file (GBK) that are valid segments, in file order.
    static QStringList extractSegmentFromTxtFile(const QString &path);

signals:
    void started();
    void progressMaxUpdated(int max);
    void progressUpdated(int current);
    // A list's model is replaced by model; the old one is deleted right after.
    void sourceReplaced(NumberListModel *model);
    void targetReplaced(NumberListModel *model);
    // The numbers of the lists changed.
    void listsChanged();
    // A task ended, with or without its result; the gate is free.
    void finished();
    void refused(Workbench::Refusal refusal);
    // After finished(): an export ended, failure empty when every file was written; renamed
    // tells of each file that took a free name because its own was taken, and of each file of
    // the user's that went beside its name, whatever the end.
    void exported(const QString &failure, const QStringList &renamed);
    // After finished(): files of an import or of a black list could not be read or held no
    // number; message names them, with the numbers imported.
    void importIncomplete(const QString &message);
    // After finished(): the numbers of a copy, one per "\r\n" line.
    void copied(const QString &content);

private slots:
    // Worker results; each retires its worker, takes the new model(s) and frees the gate.
    void onNumberBuilt(NumberListModel *model);
    void onNumberMoved(NumberListModel *fromModel, NumberListModel *toModel);
    void onNumberProcessed(NumberListModel *model);
    void onExportFinished();
    void onNumberCopy(const QString &content);
    // The black list is read: its numbers are removed from the list in work.
    void onBlackListNumberBuilt(NumberListModel *blackList);
    // Comes just before onExportFinished() when a file could not be written.
    void onExportFailed(const QString &message);
    // Comes before onExportFinished() for each file that took a free name.
    void onExportRenamed(const QString &message);

private:
    friend class WorkbenchTicket;
    friend class tst_FormVorn;
    friend class tst_Workbench;

    enum StartFlag { NoFlags = 0, Progress = 1, Timed = 2 };

    bool checkLoad(Ticket &ticket, qint64 load);
    void refuse(Ticket &ticket, Refusal refusal);

    // Puts worker in the slot, connects its result to handler and starts it; the running task
    // holds the gate from ticket (or keeps the one it holds, for a task's second worker).
    template <typename Worker, typename Signal, typename Handler>
    void start(Ticket ticket, Worker *worker, Signal result, Handler handler, int flags = Progress | Timed);
    void run(Ticket ticket, QThread *worker, int flags);
    // Waits for the worker that sent its result and deletes it.
    void retire();
    // The end of every task: the slot empty, the gate free, finished().
    void endTask();
    // The message on the files the import in the slot could not read or found no number in;
    // empty when there is none, or no import in the slot.
    QString importMessage() const;

    NumberListModel *m_sourceModel;
    NumberListModel *m_targetModel;
    // The black list read by the last black-list filter; null before.
    NumberListModel *m_blackListModel = nullptr;
    std::unique_ptr<QThread> m_worker;
    // Tells a worker's end from a later worker's in the same slot.
    quint64 m_workerSerial = 0;
    bool m_busy = false;
    QElapsedTimer m_elapsed;
    NumberMoveDirection m_moveDirection = MoveSourceToTarget;
    // The list of the processing or export in progress.
    List m_processTarget = Source;
    // The failure the running export reported, told when it ends.
    QString m_exportFailure;
    QStringList m_exportRenamed;
    // The black list's files that gave no number, told when the filter ends.
    QString m_blackListMessage;
};

template <typename Worker, typename Signal, typename Handler>
void Workbench::start(Ticket ticket, Worker *worker, Signal result, Handler handler, int flags)
{
    connect(worker, result, this, handler);
    if (flags & Progress) {
        connect(worker, &Worker::progressMaxUpdated, this, &Workbench::progressMaxUpdated);
        connect(worker, &Worker::progressUpdated, this, &Workbench::progressUpdated);
    }
    run(std::move(ticket), worker, flags);
}
