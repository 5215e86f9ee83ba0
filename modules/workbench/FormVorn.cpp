/*
 * Runs a page holding two number lists, a source and a target, and lets the user fill, sort,
 * clean, move, copy and export them through a Workbench that owns the list models and the work.
 * Each action first asks the workbench for a ticket with take() and gives up when the ticket is
 * false. Otherwise it moves the ticket into at most one workbench call, after any option dialog or
 * file dialog has been answered. Results come back through the workbench signals wired in
 * initWorkbench: new models go into the views, counts and progress update, and refusals, exports
 * and copies are reported in message boxes. Each list view shows only while its list has numbers;
 * otherwise a cached web panel takes its place.
 */
#include "FormVorn.h"
#include "ui_FormVorn.h"

#include "AdLabel_p.h"
#include "DialogExportBatchSet_p.h"
#include "DialogFileCompare_p.h"
#include "DialogInputNumSeg_p.h"
#include "DialogPreFile_p.h"
#include "DialogSelectSegment_p.h"
#include "DialogSetComboFilter_p.h"
#include "DialogSetExportRegionType_p.h"
#include "DialogSetExtractMethod_p.h"
#include "DialogSetSegment_p.h"
#include "DialogSetTypeFilter_p.h"
#include "DialogSetValueFilter_p.h"
#include "DragDropListView_p.h"
#include "TextFileChooser_p.h"
#include "Workbench_p.h"

#include <base/DebugLine.h>
#include <core/engine/NumberExport.h>
#include <core/engine/NumberListModel.h>
#include <core/engine/NumberReg.h>
#include <core/widgets/CacheWebView.h>
#include <database/KOVDataBase.h>
#include <shared/common/CountText.h>
#include <shared/common/ModalDialog.h>
#include <shared/common/ModalFileDialog.h>
#include <shared/common/ServerMessage.h>
#include <shared/common/StartFolder.h>
#include <shared/common/TabChain.h>
#include <shared/segments/DialogSelectSegment2.h>

#include <QIcon>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMovie>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

#include <functional>

namespace {

// A range of the carrier dialog: two 11-digit numbers and "-".
constexpr int kRangeLength = 23;

using Configure = std::function<void(NumberExport *)>;
using MoveRule = Workbench::MoveRule;

// PageGone is kept apart from Cancelled because by then the page object no longer exists, and any
// access to it would use freed memory.
enum class Answer { Accepted, Cancelled, PageGone };

// Shows model in view; the view's old selection model goes with the old model.
void showModel(QAbstractItemView *view, NumberListModel *model)
{
    // This is read before setModel, which installs a fresh selection model; read afterwards it
    // would be the new one, and deleting that would leave the view without one.
    QItemSelectionModel *oldSelection = view->selectionModel();
    view->setModel(model);
    delete oldSelection;
}

// Runs a modal option dialog of page; read takes its answers whatever the outcome. PageGone
// when the page went while the dialog was open: the caller must return without touching it.
template <typename Dialog, typename Read>
Answer askOptions(QWidget *page, Read read)
{
    // exec runs a nested event loop in which the page can be destroyed; when that happens the
    // QPointer turns null.
    const QPointer<QWidget> self(page);
    ModalDialog<Dialog> dialog(new Dialog(page));
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (!self)
        return Answer::PageGone;
    // read also runs on cancel, so whenever the page still exists callers get the dialog's last
    // values and must decide by the returned Answer.
    read(*dialog.get());
    return accepted ? Answer::Accepted : Answer::Cancelled;
}

Answer askBatch(QWidget *page, Configure *configure)
{
    // These defaults survive only when the page went away, and in that case the caller drops
    // configure unused.
    int size = 0;
    bool group = true;
    const Answer answer = askOptions<DialogExportBatchSet>(page, [&size, &group](DialogExportBatchSet &d) {
        size = d.getBatchSize();
        group = d.isAutoGroup();
    });
    *configure = [size, group](NumberExport *worker) {
        worker->setGroupSate(group);
        worker->setBatchSize(size);
    };
    return answer;
}

Answer askRegion(QWidget *page, Configure *configure)
{
    bool city = false;
    const Answer answer =
        askOptions<DialogSetExportRegionType>(page, [&city](DialogSetExportRegionType &d) { city = d.isCity(); });
    *configure = [city](NumberExport *worker) { worker->setCityOrProvince(city); };
    return answer;
}

Answer askSegmentLength(QWidget *page, Configure *configure)
{
    int length = 7;
    const Answer answer =
        askOptions<DialogSetSegment>(page, [&length](DialogSetSegment &d) { length = d.getSegmentLength(); });
    *configure = [length](NumberExport *worker) { worker->setSegment(length); };
    return answer;
}

// The exports of the page: each type with the dialog of its options, if it has any.
struct ExportChoice {
    NumberExportType type;
    Answer (*ask)(QWidget *page, Configure *configure);
};

// exportChosenList searches this table by type, so the order here does not matter; a type missing
// from it also gets no dialog.
const ExportChoice kExportChoices[] = {
    {NumberExportAll, nullptr},
    {NumberExportByBatch, askBatch},
    {NumberExportByCorp, nullptr},
    {NumberExportByRegion, askRegion},
    {NumberExportByDuplicate, nullptr},
    {NumberExportBySegment, askSegmentLength},
};

// rule is filled even on cancel; moveBetweenLists discards it unless the answer is Accepted.
Answer askValue(QWidget *page, MoveRule *rule)
{
    QRegExp expression;
    const Answer answer =
        askOptions<DialogSetValueFilter>(page, [&expression](DialogSetValueFilter &d) { expression = d.getRegExp(); });
    rule->kind = MoveRule::Matching;
    rule->expressions = {expression};
    return answer;
}

Answer askCombo(QWidget *page, MoveRule *rule)
{
    QStringList patterns;
    const Answer answer =
        askOptions<DialogSetComboFilter>(page, [&patterns](DialogSetComboFilter &d) { patterns = d.getRegExpList(); });
    rule->kind = MoveRule::Matching;
    // Each pattern is compiled with the same syntax and case rule as the value dialog's
    // expression.
    for (const QString &pattern : patterns)
        rule->expressions.append(QRegExp(pattern, Qt::CaseSensitive, QRegExp::RegExp));
    return answer;
}

// Unlike the other move dialogs, this one replaces the rule only on Accepted, and only for one of
// the four known answer shapes.
Answer askType(QWidget *page, MoveRule *rule)
{
    QString type;
    const Answer answer = askOptions<DialogSetTypeFilter>(page, [&type](DialogSetTypeFilter &d) { type = d.getType(); });
    if (answer != Answer::Accepted)
        return answer;
    if (type == QLatin1String("CMCC")) {
        *rule = {MoveRule::Matching, {NumberReg::getCMCCReg()}, {}, {}};
    } else if (type == QLatin1String("CUTC")) {
        *rule = {MoveRule::Matching, {NumberReg::getCUTCReg()}, {}, {}};
    } else if (type == QLatin1String("CTCC")) {
        *rule = {MoveRule::Matching, {NumberReg::getCTCCReg()}, {}, {}};
    } else if (type.length() == kRangeLength) {
        // A range is two 11-digit ends joined by "-". For example, "13800000000-13899999999" has
        // length 23 and splits into "13800000000" and "13899999999", which become the first and
        // last ends.
        const QStringList ends = type.split(QLatin1Char('-'));
        DebugLine::write(ends.first());
        *rule = {MoveRule::Range, {}, ends.first(), ends.last()};
    } else {
        // The dialog accepts no other answer.
        return Answer::Cancelled;
    }
    return Answer::Accepted;
}

// The moves of the page, by the filter of their buttons: the dialog that sets the rule, if any.
using AskMove = Answer (*)(QWidget *page, MoveRule *rule);
// moveBetweenLists indexes this array with its MoveFilter, so the order must follow that enum's
// values; a null entry moves with a default MoveRule and no dialog.
const AskMove kMoveDialogs[] = {askValue, askCombo, askType, nullptr};

struct RefusalText {
    Workbench::Refusal refusal;
    const char *text;
};

// A refusal missing from this table shows no box at all.
const RefusalText kRefusalTexts[] = {
    {Workbench::Refusal::Busy, "当前任务暂未结束，请等待当前任务结束后再执行下一操作"},
    {Workbench::Refusal::NoNumbers, "没有可以操作的号码!"},
    {Workbench::Refusal::Overload, "您要处理的号码已经超过系统处理能力!"},
    {Workbench::Refusal::ClipboardEmpty, "剪贴板不可用!"},
    {Workbench::Refusal::SegmentFileTooLarge, "号段文件不能大于50K!"},
    {Workbench::Refusal::CopyOverload, "您要复制的号码超出了系统处理能力！"},
    {Workbench::Refusal::NothingToCopy, "要复制的号码不存在！"},
};

// The box of a refusal: a busy page informs, every other refusal is an error.
void showRefusal(QWidget *page, Workbench::Refusal refusal)
{
    for (const RefusalText &entry : kRefusalTexts) {
        if (entry.refusal != refusal)
            continue;
        const QString text = QString::fromUtf8(entry.text);
        if (refusal == Workbench::Refusal::Busy)
            ServerMessage::information(page, QStringLiteral("提示"), text);
        else
            ServerMessage::critical(page, QStringLiteral("提示"), text);
        return;
    }
}

// 0 means the source list; any other value means the target list.
Workbench::List listOf(int target)
{
    return target == 0 ? Workbench::Source : Workbench::Target;
}

} // namespace

FormVorn::FormVorn(QWidget *parent)
    : ServicePage(parent)
    , m_ui(new Ui::FormVorn)
    , m_workbench(new Workbench)
{
    m_ui->setupUi(this);
    // initAD needs the layouts that setupUi made, because it adds the web views to them.
    initAD();

    setAcceptDrops(true);
    m_ui->extractPB->hide();
    // The target view shows the workbench's target model from the start; the source view gets its
    // model only through showSourceModel.
    m_ui->destListView->setModel(m_workbench->targetModel());
    m_ui->lblProgress->hide();
    // The movie is parented to the page and keeps running; lblProgress shows it only while a task
    // runs.
    m_workingMovie = new QMovie(QStringLiteral(":/working.gif"), QByteArray(), this);
    m_ui->lblProgress->setMovie(m_workingMovie);
    m_workingMovie->start();
    initListView();
    initWorkbench();

    initImportMenu();
    initMoveButtons();
    m_ui->importSegmentsPB->hide();
    m_ui->inputnumsegPB->hide();
    // This runs last because the chain includes the web views, the drag-aware source view and the
    // move buttons, all made above.
    initTabOrder();
}

FormVorn::~FormVorn()
{
    // A running worker reads the models and reports to the workbench: stop it first.
    m_workbench.reset();
    // Each explicit delete removes the object from its parent's children, so the QWidget
    // destructor does not delete it again; m_importMenu has no parent and is freed only here.
    qDeleteAll(m_moveButtons);
    delete m_upWebView;
    delete m_bottomWebView;
    delete m_sourceListView;
    delete m_importMenu;
    delete m_ui;
}

QString FormVorn::title() const
{
    return QLatin1String("Halvane");
}

QIcon FormVorn::icon() const
{
    return QIcon(QStringLiteral(":/kov.png"));
}

void FormVorn::initAD()
{
    m_pageAds = KOVDataBase::getLocalPageAds();
    // Both web panels cache under a folder next to the executable.
    const QString cacheFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/cache");
    const QString version = KOVDataBase::getAppVersion();

    m_upWebView = new CacheWebView(this);
    m_upWebView->setObjectName(QStringLiteral("upWebView"));
    m_ui->horizontalLayoutSource->addWidget(m_upWebView);
    // A key missing from the ads gives an empty string, so the page URL is then only the query
    // part.
    const QString upUrl = m_pageAds.value(QStringLiteral("ad_app2_index_up"));
    const QString bottomUrl = m_pageAds.value(QStringLiteral("ad_app2_index_bottom"));
    m_upWebView->setPageUrl(upUrl + QStringLiteral("?s=s&ver=") + version, cacheFolder);

    m_bottomWebView = new CacheWebView(this);
    m_bottomWebView->setObjectName(QStringLiteral("bottomWebView"));
    m_ui->verticalLayoutWebview->addWidget(m_bottomWebView);
    m_bottomWebView->setPageUrl(bottomUrl + QStringLiteral("?ver=") + version, cacheFolder);

    // The target view stays hidden until displayStatistics finds numbers in the target list.
    m_ui->destListView->hide();
    m_ui->adLabel->hide();
}

void FormVorn::initListView()
{
    // The drag-aware view takes the place of the designer's sourceListView, hidden below, and
    // shares a layout with the upper web panel; the two swap as the source list fills or empties.
    m_sourceListView = new DragDropListView(this);
    m_sourceListView->setObjectName(QStringLiteral("sourceNumbersView"));
    m_sourceListView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_sourceListView->hide();
    m_ui->horizontalLayoutSource->addWidget(m_sourceListView);
    connect(m_sourceListView, &DragDropListView::filesDragDropped, this, &FormVorn::onFileDnD);
    m_ui->sourceListView->hide();
}

void FormVorn::initWorkbench()
{
    Workbench *workbench = m_workbench.get();
    connect(workbench, &Workbench::sourceReplaced, this, &FormVorn::showSourceModel);
    connect(workbench, &Workbench::targetReplaced, this, &FormVorn::showTargetModel);
    connect(workbench, &Workbench::listsChanged, this, &FormVorn::displayStatistics);
    connect(workbench, &Workbench::started, this, &FormVorn::showTaskRunning);
    connect(workbench, &Workbench::finished, this, &FormVorn::showTaskEnded);
    connect(workbench, &Workbench::progressMaxUpdated, this, &FormVorn::onProgressMaxUpdated);
    connect(workbench, &Workbench::progressUpdated, this, &FormVorn::onProgressUpdated);
    connect(workbench, &Workbench::refused, this, [this](Workbench::Refusal refusal) { showRefusal(this, refusal); });
    connect(workbench, &Workbench::exported, this, &FormVorn::showExported);
    connect(workbench, &Workbench::importIncomplete, this,
            [this](const QString &message) { ServerMessage::warning(this, QStringLiteral("提示"), message); });
    connect(workbench, &Workbench::copied, this, &FormVorn::showCopied);
}

void FormVorn::initImportMenu()
{
    // The menu is created without a parent, so the destructor deletes it; the last two actions
    // reach buttons that stay hidden, so the menu is their only way in.
    m_importMenu = new QMenu;
    m_importMenu->addAction(QStringLiteral("导入号码文件..."), this, &FormVorn::onImportNumFileActionTriggered);
    m_importMenu->addAction(QStringLiteral("导入号段文件..."), this, &FormVorn::onImportSegFileActionTriggered);
    m_importMenu->addAction(QStringLiteral("输入号段..."), this, &FormVorn::on_inputnumsegPB_clicked);
    m_importMenu->addAction(QStringLiteral("导入号段..."), this, &FormVorn::on_importSegmentsPB_clicked);
    m_ui->importFilePB->setMenu(m_importMenu);
}

void FormVorn::resizeEvent(QResizeEvent *)
{
    m_ui->destListView->setFlow(QListView::TopToBottom);
}

void FormVorn::dragEnterEvent(QDragEnterEvent *)
{
    // A drag over the page while the upper panel shows swaps that panel for the source view, so
    // the drop can land on the DragDropListView.
    if (m_upWebView->isVisible()) {
        m_upWebView->hide();
        m_sourceListView->show();
    }
}

void FormVorn::displayStatistics()
{
    const int sourceCount = m_workbench->sourceModel()->getCount();
    const int targetCount = m_workbench->targetModel()->getCount();
    m_ui->sourcecounterLabel->setText(QStringLiteral("当前原始号码：") + number2Thousandth(sourceCount)
                                      + QStringLiteral("个"));
    m_ui->destcounterLabel->setText(QStringLiteral("当前目标号码：") + number2Thousandth(targetCount)
                                    + QStringLiteral("个"));
    // Each list's view shows only while the list holds numbers; at zero its web panel shows
    // instead.
    m_bottomWebView->setVisible(targetCount == 0);
    m_ui->destListView->setVisible(targetCount != 0);
    m_upWebView->setVisible(sourceCount == 0);
    m_sourceListView->setVisible(sourceCount != 0);
    DebugLine::write(QStringLiteral("Elapse Time ") + QString::number(m_workbench->elapsed()));
}

QString FormVorn::number2Thousandth(int n)
{
    return CountText::grouped(n);
}

void FormVorn::on_clearoriPB_clicked()
{
    // A false ticket ends the click here; otherwise the ticket is moved into the workbench call.
    if (WorkbenchTicket ticket = m_workbench->take())
        m_workbench->clear(std::move(ticket), Workbench::Source);
}

void FormVorn::on_cleardestPB_clicked()
{
    if (WorkbenchTicket ticket = m_workbench->take())
        m_workbench->clear(std::move(ticket), Workbench::Target);
}

void FormVorn::showSourceModel(NumberListModel *model)
{
    showModel(m_sourceListView, model);
}

void FormVorn::showTargetModel(NumberListModel *model)
{
    showModel(m_ui->destListView, model);
}

void FormVorn::showTaskRunning()
{
    m_ui->lblProgress->show();
}

void FormVorn::showTaskEnded()
{
    // The bar goes back to 0 so the next task starts from an empty bar.
    m_ui->progressBar->setValue(0);
    m_ui->lblProgress->hide();
}

void FormVorn::showExported(const QString &failure, const QStringList &renamed)
{
    // An empty failure text means success; in either box the renamed lines follow the headline,
    // one per line.
    if (failure.isEmpty()) {
        ServerMessage::information(this, QStringLiteral("结果"),
                                   (QStringList{QStringLiteral("号码导出完成！")} + renamed).join(QLatin1Char('\n')));
    } else {
        ServerMessage::critical(this, QStringLiteral("错误"), (QStringList{failure} + renamed).join(QLatin1Char('\n')));
    }
}

void FormVorn::showCopied(const QString &content)
{
    QApplication::clipboard()->setText(content, QClipboard::Clipboard);
    ServerMessage::information(this, QStringLiteral("结果"), QStringLiteral("复制完成！"));
}

void FormVorn::onProgressMaxUpdated(int max)
{
    m_ui->progressBar->setMaximum(max);
    m_ui->progressBar->setMinimum(0);
    m_ui->progressBar->setValue(0);
}

void FormVorn::onProgressUpdated(int current)
{
    m_ui->progressBar->setValue(current);
}

void FormVorn::onBlackListProgressMaxUpdated(int max)
{
    // The range is twice max, so a reported value equal to max fills half the bar.
    m_ui->progressBar->setRange(0, 2 * max);
    m_ui->progressBar->setValue(0);
}

void FormVorn::onBlackProgressUpdated(int current)
{
    m_ui->progressBar->setValue(current);
}

QStringList FormVorn::getOpenFileNames()
{
    return TextFileChooser::openFileNames(this);
}

QString FormVorn::getOpenFileName()
{
    return TextFileChooser::openFileName(this);
}

void FormVorn::onImportNumFileActionTriggered()
{
    if (WorkbenchTicket ticket = m_workbench->take())
        buildFromFile(std::move(ticket), NumberBuildFromNumberFile);
}

void FormVorn::buildFromFile(WorkbenchTicket ticket, NumberBuildType type)
{
    // The file dialog runs its own event loop; if the page is destroyed meanwhile, self turns null
    // and nothing is touched. On cancel the ticket is dropped unused.
    const QPointer<FormVorn> self(this);
    const QStringList files = getOpenFileNames();
    if (!self || files.isEmpty())
        return;
    m_workbench->importFiles(std::move(ticket), files, type);
}

void FormVorn::on_pastePB_clicked()
{
    if (WorkbenchTicket ticket = m_workbench->take())
        buildFromPaste(std::move(ticket));
}

void FormVorn::buildFromPaste(WorkbenchTicket ticket)
{
    // The clipboard text is taken as it is at the click, and an empty clipboard is still passed on
    // to the workbench.
    m_workbench->importText(std::move(ticket), QApplication::clipboard()->text(QClipboard::Clipboard));
}

void FormVorn::onFileDnD(const QStringList &files)
{
    // The ticket is taken before the list is checked, so an empty list drops it unused.
    WorkbenchTicket ticket = m_workbench->take();
    if (ticket && !files.isEmpty())
        m_workbench->importFiles(std::move(ticket), files, NumberBuildFromNumberFile);
}

void FormVorn::on_comparePB_clicked()
{
    ModalDialog<DialogFileCompare> dialog(new DialogFileCompare(this));
    dialog->setPageLoad(int(m_workbench->heldLoad()));
    // The connection is made before exec, so files the compare dialog sends while open reach the
    // source list through the same path as a drop, each taking its own ticket.
    connect(dialog.get(), &DialogFileCompare::joinSource, this, &FormVorn::onJoinSource);
    dialog.exec();
}

void FormVorn::onJoinSource(const QStringList &files)
{
    DebugLine::write(files.join(QLatin1Char(' ')));
    onFileDnD(files);
}

void FormVorn::on_pushButtonHelpme_clicked()
{
    // The ticket is taken before the dialog opens and is held while the dialog is open.
    WorkbenchTicket ticket = m_workbench->take();
    if (!ticket)
        return;
    const QPointer<FormVorn> self(this);
    QStringList segments;
    {
        // The unparented dialog lives only in this block, so it is gone before the workbench call.
        DialogSelectSegment2 dialog;
        if (dialog.exec() == QDialog::Accepted) {
            // Each selected row gives its second column, or an empty string when the row is
            // shorter.
            for (const QStringList &row : dialog.getSelectedSegmentsInfo())
                segments.append(row.value(1));
        }
    }
    if (self && !segments.isEmpty())
        m_workbench->generate(std::move(ticket), segments);
}

void FormVorn::onImportSegFileActionTriggered()
{
    WorkbenchTicket ticket = m_workbench->take();
    if (!ticket)
        return;
    const QPointer<FormVorn> self(this);
    const QString path = getOpenFileName();
    if (self && !path.isEmpty())
        m_workbench->generateFromFile(std::move(ticket), path);
}

void FormVorn::on_inputnumsegPB_clicked()
{
    if (WorkbenchTicket ticket = m_workbench->take())
        buildFromInputSegment(std::move(ticket));
}

void FormVorn::buildFromInputSegment(WorkbenchTicket ticket)
{
    QString segment;
    // One typed segment is generated; on cancel, or if the page went away, nothing is generated.
    if (askOptions<DialogInputNumSeg>(this, [&segment](DialogInputNumSeg &d) { segment = d.getNumSeg(); })
        == Answer::Accepted)
        m_workbench->generate(std::move(ticket), {segment});
}

void FormVorn::on_importSegmentsPB_clicked()
{
    if (WorkbenchTicket ticket = m_workbench->take())
        buildFromImportSegment(std::move(ticket));
}

void FormVorn::buildFromImportSegment(WorkbenchTicket ticket)
{
    QStringList segments;
    const Answer answer =
        askOptions<DialogSelectSegment>(this, [&segments](DialogSelectSegment &d) { segments = d.getSelectedSegments(); });
    // An accepted dialog with no selection generates nothing.
    if (answer == Answer::Accepted && !segments.isEmpty())
        m_workbench->generate(std::move(ticket), segments);
}

void FormVorn::onPreFileActionTriggered()
{
    // No workbench ticket is taken here, and the dialog has no parent.
    DialogPreFile dialog;
    dialog.exec();
}

void FormVorn::buildFromExtract(WorkbenchTicket ticket)
{
    NumberBuildType type = NumberBuildFromTextFile;
    if (askOptions<DialogSetExtractMethod>(this, [&type](DialogSetExtractMethod &d) { type = d.getBuildType(); })
        != Answer::Accepted)
        return;
    // NumberBuildFromTextFile reads files; any other build type reads the clipboard.
    if (type == NumberBuildFromTextFile)
        buildFromFile(std::move(ticket), NumberBuildFromTextFile);
    else
        buildFromPaste(std::move(ticket));
}

void FormVorn::initMoveButtons()
{
    const QList<QHBoxLayout *> rows = {m_ui->horizontalLayout11, m_ui->horizontalLayout22, m_ui->horizontalLayout33,
                                        m_ui->horizontalLayout44};
    const QStringList names = {QStringLiteral("upByValuePB"), QStringLiteral("downByValuePB"),
                               QStringLiteral("upByComboPB"), QStringLiteral("downByComboPB"),
                               QStringLiteral("upByTypePB"),  QStringLiteral("downByTypePB"),
                               QStringLiteral("upAllPB"),     QStringLiteral("downAllPB")};
    const QList<void (FormVorn::*)()> handlers = {
        &FormVorn::slot_upbyvaluePB_clicked, &FormVorn::slot_downbyvaluePB_clicked,
        &FormVorn::slot_upbycomboPB_clicked, &FormVorn::slot_downbycomboPB_clicked,
        &FormVorn::slot_upbytypePB_clicked,  &FormVorn::slot_downbytypePB_clicked,
        &FormVorn::slot_upbyallPB_clicked,   &FormVorn::slot_downbyallPB_clicked};
    // The three lists run in step: even indexes are up buttons, odd ones down, and i / 2 picks the
    // row. For example, i = 5 gives "downByTypePB", "↓", horizontalLayout33 and
    // slot_downbytypePB_clicked.
    for (int i = 0; i < handlers.size(); ++i) {
        auto *button = new QPushButton(i % 2 == 0 ? QStringLiteral("↑") : QStringLiteral("↓"));
        button->setObjectName(names.at(i));
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        button->setFixedWidth(28);
        button->setFixedHeight(23);
        rows.at(i / 2)->addWidget(button);
        connect(button, &QPushButton::clicked, this, handlers.at(i));
        // The buttons are kept for the tab chain and for the destructor; adding them to the layout
        // gave each one the page as parent.
        m_moveButtons.append(button);
    }
}

void FormVorn::initTabOrder()
{
    // The lists, their web panels and the move buttons come from code: in the chain they sit
    // where the screen shows them, between the source buttons and the target buttons.
    QList<QWidget *> chain = {m_ui->comparePB, m_upWebView, m_sourceListView};
    for (QPushButton *button : qAsConst(m_moveButtons))
        chain.append(button);
    chain += {m_ui->destListView, m_bottomWebView, m_ui->sort2PB};
    TabChain::link(chain);
}

void FormVorn::moveBetweenLists(MoveFilter filter, NumberMoveDirection direction)
{
    WorkbenchTicket ticket = m_workbench->take();
    if (!ticket)
        return;
    // Up buttons move from the target list to the source list, so the target list is the one
    // checked for numbers; an empty list returns before any dialog opens.
    const Workbench::List from = direction == MoveTargetToSource ? Workbench::Target : Workbench::Source;
    if (!m_workbench->hasNumbers(ticket, from))
        return;
    MoveRule rule;
    if (const AskMove ask = kMoveDialogs[filter]) {
        if (ask(this, &rule) != Answer::Accepted)
            return;
    }
    m_workbench->move(std::move(ticket), direction, rule);
}

void FormVorn::slot_upbyvaluePB_clicked()
{
    moveBetweenLists(MoveByValue, MoveTargetToSource);
}

void FormVorn::slot_downbyvaluePB_clicked()
{
    moveBetweenLists(MoveByValue, MoveSourceToTarget);
}

void FormVorn::slot_upbycomboPB_clicked()
{
    moveBetweenLists(MoveByCombo, MoveTargetToSource);
}

void FormVorn::slot_downbycomboPB_clicked()
{
    moveBetweenLists(MoveByCombo, MoveSourceToTarget);
}

void FormVorn::slot_upbytypePB_clicked()
{
    moveBetweenLists(MoveByType, MoveTargetToSource);
}

void FormVorn::slot_downbytypePB_clicked()
{
    moveBetweenLists(MoveByType, MoveSourceToTarget);
}

void FormVorn::slot_upbyallPB_clicked()
{
    moveBetweenLists(MoveAll, MoveTargetToSource);
}

void FormVorn::slot_downbyallPB_clicked()
{
    moveBetweenLists(MoveAll, MoveSourceToTarget);
}

void FormVorn::processList(int target, NumberProcessType type)
{
    WorkbenchTicket ticket = m_workbench->take();
    if (!ticket || !m_workbench->hasNumbers(ticket, listOf(target)))
        return;
    // Only the blacklist step needs input, a file chosen by the user; the other types start at
    // once.
    if (type != NumberProcessRemoveBlackList) {
        m_workbench->process(std::move(ticket), listOf(target), type);
        return;
    }
    const QPointer<FormVorn> self(this);
    const QString path = getOpenFileName();
    if (self && !path.isEmpty())
        m_workbench->removeBlackList(std::move(ticket), listOf(target), path);
}

void FormVorn::on_sortPB_clicked()
{
    processList(0, NumberProcessSort);
}

void FormVorn::on_noorderPB_clicked()
{
    processList(0, NumberProcessOutOrder);
}

void FormVorn::on_removeDuplicatesPB_clicked()
{
    processList(0, NumberProcessRemoveDuplicate);
}

void FormVorn::on_blacklistPB_clicked()
{
    processList(0, NumberProcessRemoveBlackList);
}

void FormVorn::on_removeNotPhonePB_clicked()
{
    processList(0, NumberProcessRemoveNotPhone);
}

void FormVorn::on_sort2PB_clicked()
{
    processList(1, NumberProcessSort);
}

void FormVorn::on_dissort2PB_clicked()
{
    processList(1, NumberProcessOutOrder);
}

void FormVorn::on_removeDuplicate2PB_clicked()
{
    processList(1, NumberProcessRemoveDuplicate);
}

void FormVorn::on_blacklist2PB_clicked()
{
    processList(1, NumberProcessRemoveBlackList);
}

void FormVorn::on_copyPB_clicked()
{
    copyList(0);
}

void FormVorn::on_pushButtonCopy2_clicked()
{
    copyList(1);
}

void FormVorn::copyList(int target)
{
    if (WorkbenchTicket ticket = m_workbench->take())
        m_workbench->copy(std::move(ticket), listOf(target));
}

void FormVorn::exportChosenList(NumberExportType type)
{
    WorkbenchTicket ticket = m_workbench->take();
    if (!ticket)
        return;
    // The list comes from the radio button at the time of the click: the source list when sourceRb
    // is checked, the target list otherwise.
    const Workbench::List list = m_ui->sourceRb->isChecked() ? Workbench::Source : Workbench::Target;
    if (!m_workbench->hasNumbers(ticket, list))
        return;
    Configure configure;
    for (const ExportChoice &choice : kExportChoices) {
        // Only the entry for type that has a dialog asks; a cancel or a vanished page ends the
        // export before the file dialog opens.
        if (choice.type == type && choice.ask && choice.ask(this, &configure) != Answer::Accepted)
            return;
    }
    const QPointer<FormVorn> self(this);
    const QString prefix = getSaveFileNamePrefix();
    if (self && !prefix.isEmpty())
        m_workbench->exportList(std::move(ticket), list, prefix, type, configure);
}

void FormVorn::on_exportByALLPB_clicked()
{
    exportChosenList(NumberExportAll);
}

void FormVorn::on_exportByBatchPB_clicked()
{
    exportChosenList(NumberExportByBatch);
}

void FormVorn::on_exportByCorpPB_clicked()
{
    exportChosenList(NumberExportByCorp);
}

void FormVorn::on_exportByRegionPB_clicked()
{
    exportChosenList(NumberExportByRegion);
}

void FormVorn::on_exportByTimesPB_clicked()
{
    exportChosenList(NumberExportByDuplicate);
}

void FormVorn::on_exportBySegmentPB_clicked()
{
    exportChosenList(NumberExportBySegment);
}

QString FormVorn::getSaveFileNamePrefix()
{
    const QString prefix = ModalFileDialog::savePrefix(this, QStringLiteral("导出文件"), StartFolder::forExport(),
                                                       tr("Text Files (*.txt)"), QFileDialog::DontConfirmOverwrite);
    // The folder is remembered only for a non-empty prefix, so cancelling keeps the previous start
    // folder.
    if (!prefix.isEmpty())
        StartFolder::rememberExport(QFileInfo(prefix).absolutePath());
    return prefix;
}
