#pragma once

#include "kovvorn_global.h"
#include "NumberMoveDirection.h"

#include <page/ServicePage.h>

#include <core/engine/NumberBuildType.h>
#include <core/engine/NumberExportType.h>
#include <core/engine/NumberProcessType.h>

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class CacheWebView;
class DragDropListView;
class NumberListModel;
class QDragEnterEvent;
class QMenu;
class QMovie;
class QPushButton;
class QResizeEvent;
class Workbench;
class WorkbenchTicket;

namespace Ui {
class FormVorn;
}

// The number workbench's view: a source list (upper half) and a target list (lower half) of
// mobile numbers, with the controls that ask for an operation's input (files, options) and
// hand it to the Workbench, which holds the lists, the one-task gate and the worker. While a
// list is empty its half shows a web panel instead of the list.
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

    void onProgressMaxUpdated(int max);
    void onProgressUpdated(int current);
    // The black-list reader's progress on a bar of twice its maximum; nothing connects them.
    void onBlackListProgressMaxUpdated(int max);
    void onBlackProgressUpdated(int current);

private:
    friend class tst_FormVorn;

    // The moves' filters, one per row of move buttons.
    enum MoveFilter { MoveByValue, MoveByCombo, MoveByType, MoveAll };

    // The two web panels of the empty lists.
    void initAD();
    void initListView();
    void initImportMenu();
    void initWorkbench();

    // The caller takes the gate; the ticket frees it on every path that starts no task.
    void buildFromFile(WorkbenchTicket ticket, NumberBuildType type);
    void buildFromPaste(WorkbenchTicket ticket);
    void buildFromInputSegment(WorkbenchTicket ticket);
    void buildFromImportSegment(WorkbenchTicket ticket);
    QStringList getOpenFileNames();
    QString getOpenFileName();
    // Extracts numbers from free-text files or the clipboard; the gate is taken by the caller.
    // No control of the page leads to it.
    void buildFromExtract(WorkbenchTicket ticket);

    void initMoveButtons();
    void initTabOrder();
    // Asks the filter's options, then moves from the list direction names to the other one.
    void moveBetweenLists(MoveFilter filter, NumberMoveDirection direction);
    // Sorts, shuffles or cleans the source (0) or target (1) list.
    void processList(int target, NumberProcessType type);
    void copyList(int target);
    // Asks the export's options and file name, then writes the list chosen by destRB / sourceRb.
    void exportChosenList(NumberExportType type);
    // The export folder + "/" + the name chosen, without the filter's ".txt" alone; "" when
    // cancelled.
    QString getSaveFileNamePrefix();

    // Counters, panels, and the debug line with the time since the task started.
    void displayStatistics();
    static QString number2Thousandth(int n);

    // The workbench's reports.
    void showSourceModel(NumberListModel *model);
    void showTargetModel(NumberListModel *model);
    void showTaskRunning();
    void showTaskEnded();
    void showExported(const QString &failure, const QStringList &renamed);
    void showCopied(const QString &content);

    Ui::FormVorn *m_ui;
    std::unique_ptr<Workbench> m_workbench;
    QMovie *m_workingMovie = nullptr;
    CacheWebView *m_upWebView = nullptr;
    CacheWebView *m_bottomWebView = nullptr;
    DragDropListView *m_sourceListView = nullptr;
    QMenu *m_importMenu = nullptr;
    QList<QPushButton *> m_moveButtons;
    QMap<QString, QString> m_pageAds;
};
