/*
 * Runs each workbench operation as one background worker at a time and puts its result back into
 * the source and target lists. An operation checks its input against the load limit or the list
 * contents, then start() connects the worker's result to a handler and run() moves the ticket's
 * gate to the task and starts the thread. The handler retires the worker, installs the models it
 * reports and calls endTask(), which frees the gate and emits finished(). A black-list filter
 * chains a second worker under the same gate. Signals for the user come last, after the gate is
 * free.
 */
#include "Workbench_p.h"

#include <base/DebugLine.h>
#include <core/engine/ImportProxy.h>
#include <core/engine/NumberCopy.h>
#include <core/engine/NumberCreate.h>
#include <core/engine/NumberExport.h>
#include <core/engine/NumberListModel.h>
#include <core/engine/NumberMoveProxy.h>
#include <core/engine/NumberOutOrder.h>
#include <core/engine/NumberProcessorProxy.h>
#include <core/engine/NumberReg.h>
#include <database/KOVDataBase.h>

#include <QFile>
#include <QFileInfo>
#include <QMultiMap>
#include <QTextStream>
#include <QThread>

namespace {

// One unit of load: numbers held per unit, and bytes of input files (or characters of a
// pasted text) per unit. A task may bring the lists to at most kMaxLoad units.
constexpr int kNumbersPerUnit = 10000;
// Loads are whole units: 25,000 source plus 5,000 target numbers hold 3 units, and 1,300,480 input
// bytes add 10, for 13 of the 1500 allowed.
constexpr qint64 kBytesPerUnit = 130048;
constexpr qint64 kMaxLoad = 1500;
// Segment files larger than this are refused.
constexpr qint64 kMaxSegmentFileBytes = 52223;
// At most this many numbers are copied.
constexpr int kMaxCopyCount = 3000000;

} // namespace

Workbench::Workbench(QObject *parent)
    : QObject(parent)
    , m_sourceModel(new NumberListModel)
    , m_targetModel(new NumberListModel)
{
}

Workbench::~Workbench()
{
    // A running worker reads the models: its destructor aborts its run and waits for it.
    m_worker.reset();
    // Deleted only after the worker is gone; m_blackListModel may still be null, which delete
    // ignores.
    delete m_sourceModel;
    delete m_targetModel;
    delete m_blackListModel;
}

void Workbench::setSourceModel(NumberListModel *model)
{
    NumberListModel *old = m_sourceModel;
    m_sourceModel = model;
    emit sourceReplaced(model);
    // The old model lives until receivers of sourceReplaced() have moved their views to the new
    // one; deleting it first would leave a view on freed memory.
    delete old;
}

void Workbench::setTargetModel(NumberListModel *model)
{
    NumberListModel *old = m_targetModel;
    m_targetModel = model;
    emit targetReplaced(model);
    delete old;
}

qint64 Workbench::elapsed() const
{
    // An invalid timer means no timed task has started yet.
    return m_elapsed.isValid() ? m_elapsed.elapsed() : 0;
}

qint64 Workbench::heldLoad() const
{
    // Summed in 64 bits, then truncated: 9,999 numbers in all hold 0 units.
    return (qint64(m_sourceModel->getCount()) + m_targetModel->getCount()) / kNumbersPerUnit;
}

Workbench::Ticket Workbench::take()
{
    if (m_busy) {
        emit refused(Refusal::Busy);
        // This empty ticket holds nothing, so destroying it frees nothing.
        return Ticket();
    }
    m_busy = true;
    // The ticket frees the gate when destroyed unless run() takes the gate over.
    return Ticket(this);
}

void Workbench::refuse(Ticket &ticket, Refusal refusal)
{
    // Released before the signal, because a receiver of refused() may destroy the workbench or
    // start a new operation at once.
    ticket.release();
    emit refused(refusal);
}

bool Workbench::checkLoad(Ticket &ticket, qint64 load)
{
    // A load of exactly 1500 passes; 1501 is refused.
    if (load <= kMaxLoad)
        return true;
    refuse(ticket, Refusal::Overload);
    return false;
}

bool Workbench::admits(Ticket &ticket, const QString &text)
{
    // Characters are counted, not bytes; a paste shorter than 130048 characters adds no unit.
    return checkLoad(ticket, heldLoad() + text.length() / kBytesPerUnit);
}

bool Workbench::admits(Ticket &ticket, const QStringList &files)
{
    // 64-bit: inputs of 2 GiB and more must not wrap to a small load.
    qint64 bytes = 0;
    for (const QString &file : files)
        bytes += QFileInfo(file).size();
    const qint64 load = heldLoad() + bytes / kBytesPerUnit;
    DebugLine::write(QString::number(load));
    return checkLoad(ticket, load);
}

bool Workbench::admits(Ticket &ticket, int segments)
{
    // Each segment is charged one full unit, the same as 10,000 held numbers.
    return checkLoad(ticket, heldLoad() + segments);
}

bool Workbench::hasNumbers(Ticket &ticket, List list)
{
    if (model(list)->getCount() > 0)
        return true;
    refuse(ticket, Refusal::NoNumbers);
    return false;
}

void Workbench::clear(Ticket ticket, List list)
{
    // Cleared in place with no worker, so the gate is freed here instead of by endTask(), and
    // finished() is not emitted.
    model(list)->clear();
    ticket.release();
    emit listsChanged();
}

void Workbench::importFiles(Ticket ticket, const QStringList &files, NumberBuildType type)
{
    if (!admits(ticket, files))
        return;
    // onNumberBuilt() installs the model this worker reports as the new source list.
    auto *worker = new ImportProxy(m_sourceModel);
    worker->setFetchList(files);
    worker->setBuildType(type);
    start(std::move(ticket), worker, &ImportProxy::numberBuilt, &Workbench::onNumberBuilt);
}

void Workbench::importText(Ticket ticket, const QString &text)
{
    // An empty text is refused before the load check, as ClipboardEmpty rather than Overload.
    if (text.isEmpty()) {
        refuse(ticket, Refusal::ClipboardEmpty);
        return;
    }
    if (!admits(ticket, text))
        return;
    auto *worker = new ImportProxy(m_sourceModel);
    worker->setFetchList({text});
    worker->setBuildType(NumberBuildFromText);
    start(std::move(ticket), worker, &ImportProxy::numberBuilt, &Workbench::onNumberBuilt);
}

void Workbench::generate(Ticket ticket, const QStringList &segments)
{
    if (!admits(ticket, segments.size()))
        return;
    auto *worker = new NumberCreate(m_sourceModel);
    worker->setFilters(QMultiMap<int, QString>{{0, QStringLiteral("\\d{4}")}});
    worker->setSegments(segments);
    start(std::move(ticket), worker, &NumberCreate::numberCreated, &Workbench::onNumberBuilt);
}

void Workbench::generateFromFile(Ticket ticket, const QString &path)
{
    // A missing file has size 0 and passes this check, then yields no segments.
    if (QFileInfo(path).size() > kMaxSegmentFileBytes) {
        refuse(ticket, Refusal::SegmentFileTooLarge);
        return;
    }
    const QStringList segments = extractSegmentFromTxtFile(path);
    // With no valid line, the ticket just goes out of scope: the gate is freed, but no refusal or
    // finished() is emitted.
    if (!segments.isEmpty())
        generate(std::move(ticket), segments);
}

QStringList Workbench::extractSegmentFromTxtFile(const QString &path)
{
    QStringList segments;
    QFile file(path);
    // An unreadable file gives an empty list, which generateFromFile() treats like a file with no
    // segments.
    if (!file.open(QIODevice::ReadOnly))
        return segments;
    // Users' segment files come from Windows machines.
    QTextStream stream(&file);
    stream.setCodec("GBK");
    const QRegExp segment = NumberReg::getSegmentReg();
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        // readLine() drops the line ending, so a line matches only if it holds nothing but the
        // segment, not even a trailing space.
        if (segment.exactMatch(line))
            segments.append(line);
    }
    return segments;
}

void Workbench::move(Ticket ticket, NumberMoveDirection direction, const MoveRule &rule)
{
    // Stored for onNumberMoved(), which has to know which reported model belongs to which list.
    m_moveDirection = direction;
    // The worker's first model is the list the numbers leave, and its second is the list they
    // enter.
    auto *worker = direction == MoveTargetToSource ? new NumberMoveProxy(m_targetModel, m_sourceModel)
                                                   : new NumberMoveProxy(m_sourceModel, m_targetModel);
    switch (rule.kind) {
    case MoveRule::All:
        worker->setMoveType(NumberMoveAll);
        break;
    case MoveRule::Matching:
        worker->setMoveType(NumberMoveByRegexp);
        worker->setRegexpList(rule.expressions);
        break;
    case MoveRule::Range:
        worker->setMoveType(NumberMoveByRange);
        worker->setRange(rule.low, rule.high);
        break;
    }
    start(std::move(ticket), worker, &NumberMoveProxy::numberMoved, &Workbench::onNumberMoved);
}

void Workbench::process(Ticket ticket, List list, NumberProcessType type)
{
    // Stored for onNumberProcessed(), which receives only the new model.
    m_processTarget = list;
    // Shuffling has its own worker class; every other type goes through NumberProcessorProxy.
    if (type == NumberProcessOutOrder) {
        auto *worker = new NumberOutOrder(model(list));
        start(std::move(ticket), worker, &NumberOutOrder::numberProcessed, &Workbench::onNumberProcessed);
        return;
    }
    auto *worker = new NumberProcessorProxy(model(list));
    worker->setProcessType(type);
    start(std::move(ticket), worker, &NumberProcessorProxy::numberProcessed, &Workbench::onNumberProcessed);
}

void Workbench::removeBlackList(Ticket ticket, List list, const QString &blackListFile)
{
    // The black-list file counts toward the load like an import, although its numbers are not kept
    // in the lists.
    if (!admits(ticket, QStringList{blackListFile}))
        return;
    m_processTarget = list;
    // Cleared so that onNumberProcessed() reports only this black list's unread files.
    m_blackListMessage.clear();
    delete m_blackListModel;
    m_blackListModel = new NumberListModel;
    auto *worker = new ImportProxy(m_blackListModel);
    worker->setFetchList({blackListFile});
    worker->setBuildType(NumberBuildFromNumberFile);
    // The reader's progress is not shown: the bar belongs to the filter that follows.
    start(std::move(ticket), worker, &ImportProxy::numberBuilt, &Workbench::onBlackListNumberBuilt, Timed);
}

void Workbench::copy(Ticket ticket, List list)
{
    const int count = model(list)->getCount();
    // 3,000,000 numbers are copied and 3,000,001 are refused; the size limit is checked before
    // emptiness.
    if (count > kMaxCopyCount) {
        refuse(ticket, Refusal::CopyOverload);
        return;
    }
    if (count == 0) {
        refuse(ticket, Refusal::NothingToCopy);
        return;
    }
    // The copy keeps the time of the last task.
    start(std::move(ticket), new NumberCopy(model(list)), &NumberCopy::numberCopyed, &Workbench::onNumberCopy,
          Progress);
}

void Workbench::exportList(Ticket ticket, List list, const QString &prefix, NumberExportType type,
                           const std::function<void(NumberExport *)> &configure)
{
    // Stored for onExportFinished(), which empties this list after a complete export.
    m_processTarget = list;
    auto *worker = new NumberExport(model(list), prefix, type);
    if (configure)
        configure(worker);
    // Cleared and connected before run() starts the thread, so only this export's reports are
    // collected and none can arrive early.
    m_exportFailure.clear();
    m_exportRenamed.clear();
    connect(worker, &NumberExport::exportFailed, this, &Workbench::onExportFailed);
    connect(worker, &NumberExport::exportRenamed, this, &Workbench::onExportRenamed);
    start(std::move(ticket), worker, &NumberExport::exportFinished, &Workbench::onExportFinished);
}

void Workbench::run(Ticket ticket, QThread *worker, int flags)
{
    // A first worker takes the gate over from its ticket; a task's second worker runs under
    // the gate its task already holds.
    Q_ASSERT(ticket || m_busy);
    // Cleared without release(): the ticket's destructor at the end of run() must not free the
    // gate the task now holds.
    ticket.m_workbench.clear();
    m_busy = true;
    m_worker.reset(worker);
    // The serial lets the finished handler ignore a replaced worker: for example, the black-list
    // reader ends as serial 1 while the filter runs as serial 2.
    const quint64 serial = ++m_workerSerial;
    // A worker that ends without its result still ends its task.
    connect(worker, &QThread::finished, this, [this, serial] {
        // Once a result handler has retired the worker, m_worker is null and nothing happens here.
        if (m_worker && m_workerSerial == serial)
            endTask();
    });
    // Untimed tasks leave the timer at the last timed start, and elapsed() keeps reporting from
    // there.
    if (flags & Timed)
        m_elapsed.start();
    emit started();
    // Started last, so every connection and started() are already in place before the worker's
    // first report.
    worker->start(QThread::InheritPriority);
}

void Workbench::retire()
{
    // Does nothing on an empty slot, so a handler's retire() followed by the one in endTask() does
    // not wait a second time.
    if (!m_worker)
        return;
    KOVDataBase::waitFor(m_worker.get());
    m_worker.reset();
}

void Workbench::endTask()
{
    // This is also the path for a worker that ended without its result, whose handler never ran.
    retire();
    m_busy = false;
    emit finished();
}

QString Workbench::importMessage() const
{
    // Only an import worker carries a report; any other worker gives an empty message.
    auto *proxy = qobject_cast<ImportProxy *>(m_worker.get());
    if (!proxy)
        return QString();
    KOVDataBase::waitFor(proxy);
    return proxy->report().message();
}

void Workbench::onNumberBuilt(NumberListModel *model)
{
    // Read before retire(), which deletes the worker that holds the report.
    const QString unread = importMessage();
    retire();
    setSourceModel(model);
    emit listsChanged();
    endTask();
    // Emitted after endTask() because a receiver may destroy the workbench; nothing of it is
    // touched afterwards.
    if (!unread.isEmpty())
        emit importIncomplete(unread);
}

void Workbench::onNumberProcessed(NumberListModel *model)
{
    retire();
    if (m_processTarget == Source)
        setSourceModel(model);
    else
        setTargetModel(model);
    emit listsChanged();
    // Copied and cleared before endTask(), so the next task starts with no message and the signal
    // below needs no member.
    const QString unread = m_blackListMessage;
    m_blackListMessage.clear();
    endTask();
    if (!unread.isEmpty())
        emit importIncomplete(unread);
}

void Workbench::onNumberMoved(NumberListModel *fromModel, NumberListModel *toModel)
{
    retire();
    // A ↑ move reports the target as fromModel and the source as toModel, so the else branch puts
    // each back in its own list.
    if (m_moveDirection == MoveSourceToTarget) {
        setSourceModel(fromModel);
        setTargetModel(toModel);
    } else {
        setSourceModel(toModel);
        setTargetModel(fromModel);
    }
    emit listsChanged();
    endTask();
}

void Workbench::onBlackListNumberBuilt(NumberListModel *blackList)
{
    // Kept until the filter ends, because this handler starts another worker instead of ending the
    // task.
    m_blackListMessage = importMessage();
    retire();
    delete m_blackListModel;
    m_blackListModel = blackList;
    // The gate stays taken until the filtered list arrives.
    auto *worker = new NumberProcessorProxy(model(m_processTarget));
    worker->setProcessType(NumberProcessRemoveBlackList);
    worker->setBlackList(m_blackListModel);
    // With an empty ticket, run() keeps the gate the reader's task holds; the default flags show
    // the filter's progress and restart the timer.
    start(Ticket(), worker, &NumberProcessorProxy::numberProcessed, &Workbench::onNumberProcessed);
}

void Workbench::onExportFailed(const QString &message)
{
    // Only the latest failure is kept, while renames accumulate.
    m_exportFailure = message;
}

void Workbench::onExportRenamed(const QString &message)
{
    m_exportRenamed.append(message);
}

void Workbench::onExportFinished()
{
    if (auto *worker = qobject_cast<NumberExport *>(m_worker.get()))
        worker->abort();
    retire();
    // Copied and cleared before endTask(), because exported() is emitted last and its receiver may
    // destroy the workbench.
    const QString failure = m_exportFailure;
    const QStringList renamed = m_exportRenamed;
    m_exportFailure.clear();
    m_exportRenamed.clear();
    // A failed export keeps its list: the numbers are not all in the files.
    if (failure.isEmpty())
        model(m_processTarget)->clear();
    emit listsChanged();
    endTask();
    emit exported(failure, renamed);
}

void Workbench::onNumberCopy(const QString &content)
{
    // endTask() retires the copy worker as well, since this handler has no retire() of its own.
    endTask();
    emit copied(content);
}
