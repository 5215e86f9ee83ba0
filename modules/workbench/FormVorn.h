#pragma once

#include "kovvorn_global.h"
#include "NumberMoveDirection.h"

#include <page/ServicePage.h>

#include <core/NumberBuildType.h>
#include <core/NumberExportType.h>
#include <core/NumberProcessType.h>

#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QRegExp>
#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>

class Advertisement;
class CacheWebView;
class DragDropListView;
class ImportProxy;
class NumberCopy;
class NumberCreate;
class NumberExport;
class NumberListModel;
class NumberMoveProxy;
class NumberOutOrder;
class NumberProcessorProxy;
class QDragEnterEvent;
class QMenu;
class QMovie;
class QPushButton;
class QResizeEvent;
class QUrl;

namespace Ui {
class FormVorn;
}

// The number workbench: a source list (upper half) and a target list (lower half) of mobile
// numbers. Every operation that reads or rewrites a list runs in one worker of the core
// library at a time; its result model replaces the list's model, and the page owns every
// model it shows. While a list is empty its half shows a web panel instead of the list.
//
// Graphical thread only. The page has no signals of its own and needs no account.
class KOVVORN_EXPORT FormVorn : public ServicePage
{
    Q_OBJECT

public:
    explicit FormVorn(QWidget *parent = nullptr);
    // Stops and deletes a worker still running before the models it reads go.
    ~FormVorn() override;

    // The toolbar entry.
    QString title() const override;
    QIcon icon() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Brings the source list view back over the empty list's web panel, so that files can
    // be dropped on the view.
    void dragEnterEvent(QDragEnterEvent *event) override;

private slots:
    void on_clearoriPB_clicked();
    void on_cleardestPB_clicked();

    // Filling the source list: numbers read from files, the clipboard, dropped or joined
    // files, or generated from chosen segments; each adds to what the list holds.
    void onImportNumFileActionTriggered();
    void on_pastePB_clicked();
    void onFileDnD(const QStringList &files);
    void on_comparePB_clicked();
    void onJoinSource(const QStringList &files);
    void on_pushButtonHelpme_clicked();
    void onImportSegFileActionTriggered();
    void on_inputnumsegPB_clicked();
    void on_importSegmentsPB_clicked();
    // The file preprocessing tool; no control of the page leads to it.
    void onPreFileActionTriggered();

    // Moves: "↑" from the target list to the source list, "↓" the other way.
    void slot_upbyvaluePB_clicked();
    void slot_downbyvaluePB_clicked();
    void slot_upbycomboPB_clicked();
    void slot_downbycomboPB_clicked();
    void slot_upbytypePB_clicked();
    void slot_downbytypePB_clicked();
    void slot_upbyallPB_clicked();
    void slot_downbyallPB_clicked();

    // Processing of the source list, then of the target list.
    void on_sortPB_clicked();
    void on_noorderPB_clicked();
    void on_removeDuplicatesPB_clicked();
    void on_blacklistPB_clicked();
    void on_removeNotPhonePB_clicked();
    void on_sort2PB_clicked();
    void on_dissort2PB_clicked();
    void on_removeDuplicate2PB_clicked();
    void on_blacklist2PB_clicked();

    void on_copyPB_clicked();
    void on_pushButtonCopy2_clicked();

    // Exports of the list chosen by destRB / sourceRb.
    void on_exportByALLPB_clicked();
    void on_exportByBatchPB_clicked();
    void on_exportByCorpPB_clicked();
    void on_exportByRegionPB_clicked();
    void on_exportByTimesPB_clicked();
    void on_exportBySegmentPB_clicked();

    // The black list is read: its numbers are removed from the list in work.
    void onBlackListNumberBuilt(NumberListModel *model);
    // Comes just before onExportFinished() when a file could not be written.
    void onExportFailed(const QString &message);

    // Worker results; each retires its worker, takes the new model(s) and frees the gate.
    void onNumberBuilt(NumberListModel *model);
    void onNumberMoved(NumberListModel *fromModel, NumberListModel *toModel);
    void onNumberProcessed(NumberListModel *model);
    void onExportFinished();
    void onNumberCopy(const QString &content);

    void onProgressMaxUpdated(int max);
    void onProgressUpdated(int current);
    // The black-list reader's progress on a bar of twice its maximum; nothing connects them.
    void onBlackListProgressMaxUpdated(int max);
    void onBlackProgressUpdated(int current);

    void onAdUpdated(const QString &adText, const QString &adUrl);
    void onLinkActivated(const QString &url);
    void onLinkClicked(const QUrl &url);

private:
    friend class tst_FormVorn;

    // The two web panels, the text-advertisement object and the link label.
    void initAD();
    void initListView();
    void initImportMenu();

    // The gate is taken by the caller of each; every path that starts no worker frees it.
    void buildFromFile(NumberBuildType type);
    void buildFromPaste();
    // Reads files already chosen and checked into the source list.
    void importFiles(const QStringList &files, NumberBuildType type);
    void buildFromSegments(const QStringList &segments);
    void buildFromInputSegment();
    void buildFromImportSegment();
    // The whole lines of a segment file (GBK) that are valid segments, in file order.
    static QStringList extractSegmentFromTxtFile(const QString &path);
    QStringList getOpenFileNames();
    QString getOpenFileName();
    // Extracts numbers from free-text files or the clipboard; the gate is taken by the caller.
    // No control of the page leads to it.
    void buildFromExtract();

    void initMoveButtons();
    using MoveFunction = void (FormVorn::*)(NumberListModel *, NumberListModel *, NumberMoveDirection);
    // Takes the gate, then moves with move from the list direction names to the other one.
    void moveBetweenLists(MoveFunction move, NumberMoveDirection direction);
    void moveNumerByAll(NumberListModel *from, NumberListModel *to, NumberMoveDirection direction);
    void moveNumberByValue(NumberListModel *from, NumberListModel *to, NumberMoveDirection direction);
    void moveNumberByCombo(NumberListModel *from, NumberListModel *to, NumberMoveDirection direction);
    void moveNumberByType(NumberListModel *from, NumberListModel *to, NumberMoveDirection direction);
    // Moves the numbers that every expression matches as a whole.
    void filterNumberByRegExp(NumberListModel *from, NumberListModel *to, const QList<QRegExp> &list);
    // Moves the numbers from low to high, compared as text.
    void filterNumberByRange(NumberListModel *from, NumberListModel *to, const QString &low, const QString &high);

    // Sorts, shuffles (type 3) or cleans list; the list of m_processTarget.
    void processNumbers(NumberListModel *list, NumberProcessType type);
    // Takes the gate, then processes the source (0) or target (1) list.
    void processList(int target, NumberProcessType type);
    void copy();
    void copy2();
    void copyNumbers(NumberListModel *list);

    // The gate is taken by the export slots; the list is the one of m_processTarget.
    void exportNumbersByALL(NumberListModel *list);
    void exportNumbersByBatch(NumberListModel *list);
    void exportNumbersByCorp(NumberListModel *list);
    void exportNumbersByCity(NumberListModel *list);
    void exportNumbersByTimes(NumberListModel *list);
    void exportNumbersBySegment(NumberListModel *list);
    // Asks for the file name, then writes list; configure sets the type's options.
    void startExport(NumberListModel *list, NumberExportType type,
                     const std::function<void(NumberExport *)> &configure = {});
    // The export folder + "/" + the chosen name without its last suffix; "" when cancelled.
    QString getSaveFileNamePrefix();
    // The list the export buttons write (sourceRb or destRB); sets m_processTarget to it.
    NumberListModel *exportedList();
    // Takes the gate, then writes the chosen list with exportList.
    void exportChosenList(void (FormVorn::*exportList)(NumberListModel *));

    // The one-task gate: takes it and returns true when free, else tells the user.
    bool checkThreadFinished();
    // False (gate freed, user told) for a list without numbers.
    bool checkModel(NumberListModel *model);
    // Whether the lists held plus this input stay within what the page can process; false
    // with the gate freed and the user told otherwise. Input: a pasted text, files, or a
    // number of segments to generate.
    bool checkCurrentSystemAvailable(const QString &text);
    bool checkCurrentSystemAvailable(const QStringList &files);
    bool checkCurrentSystemAvailable(int segments);
    // The lists' numbers in units of load.
    qint64 heldLoad() const;
    bool checkLoad(qint64 load);

    // Counters, panels, and the debug line with the time since the task started.
    void displayStatistics();
    static QString number2Thousandth(int n);
    void clearNumberListModel(NumberListModel *model);

    // Shows the task running and starts worker, whose progress drives the bar. The worker is
    // already in its slot, configured and connected to its result handler.
    template <typename Worker>
    void startWorker(Worker *worker)
    {
        connect(worker, &Worker::progressMaxUpdated, this, &FormVorn::onProgressMaxUpdated);
        connect(worker, &Worker::progressUpdated, this, &FormVorn::onProgressUpdated);
        startTask(worker);
    }
    // As startWorker() without the progress connections.
    void startTask(QThread *worker);
    // The end of every task: bar at 0, animation hidden, gate free. Boxes that report the end
    // come after it, so that nothing touches the page once a box returns.
    void endTask();

    // Take a worker's new model; the old one is deleted.
    void setSourceModel(NumberListModel *model);
    void setTargetModel(NumberListModel *model);

    Ui::FormVorn *m_ui;
    NumberListModel *m_sourceModel;
    NumberListModel *m_targetModel;
    // The black list read by the last black-list filter; null before.
    NumberListModel *m_blackListModel = nullptr;
    Advertisement *m_advertisement = nullptr;
    QElapsedTimer m_elapsed;
    bool m_idle = true;
    NumberMoveDirection m_moveDirection = MoveSourceToTarget;
    // The list of the processing or export in progress: 0 the source list, 1 the target list.
    int m_processTarget = 0;
    QMovie *m_workingMovie = nullptr;
    CacheWebView *m_upWebView = nullptr;
    CacheWebView *m_bottomWebView = nullptr;
    NumberCreate *m_numberCreate = nullptr;
    ImportProxy *m_importProxy = nullptr;
    NumberOutOrder *m_numberOutOrder = nullptr;
    NumberProcessorProxy *m_processorProxy = nullptr;
    NumberExport *m_numberExport = nullptr;
    NumberCopy *m_numberCopy = nullptr;
    NumberMoveProxy *m_moveProxy = nullptr;
    DragDropListView *m_sourceListView = nullptr;
    QMenu *m_importMenu = nullptr;
    QList<QPushButton *> m_moveButtons;
    // The failure the running export reported, shown when it ends.
    QString m_exportFailure;
    QMap<QString, QString> m_pageAds;
};
