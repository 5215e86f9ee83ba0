#include "FormVorn.h"
#include "ui_FormVorn.h"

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

#include <base/DebugLine.h>
#include <core/Advertisement.h>
#include <core/CacheWebView.h>
#include <core/ImportProxy.h>
#include <core/NumberCopy.h>
#include <core/NumberCreate.h>
#include <core/NumberExport.h>
#include <core/NumberListModel.h>
#include <core/NumberMoveProxy.h>
#include <core/NumberOutOrder.h>
#include <core/NumberProcessorProxy.h>
#include <core/NumberReg.h>
#include <database/KOVDataBase.h>
#include <scheme/DialogSelectSegment2.h>
#include <shared/common/StartFolder.h>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMessageBox>
#include <QMovie>
#include <QMultiMap>
#include <QPointer>
#include <QPushButton>
#include <QTextStream>
#include <QUrl>

namespace {

// One unit of load: numbers held per unit, and bytes of input files (or characters of a
// pasted text) per unit. A task may bring the page to at most kMaxLoad units.
constexpr int kNumbersPerUnit = 10000;
constexpr qint64 kBytesPerUnit = 130048;
constexpr qint64 kMaxLoad = 1500;
// Segment files larger than this are refused.
constexpr qint64 kMaxSegmentFileBytes = 52223;
// At most this many numbers are copied.
constexpr int kMaxCopyCount = 3000000;
// A range of the carrier dialog: two 11-digit numbers and "-".
constexpr int kRangeLength = 23;

// Waits for a worker that has sent its result, deletes it and empties its slot.
template <typename Worker>
void retire(Worker *&slot)
{
    if (!slot)
        return;
    slot->wait();
    delete slot;
    slot = nullptr;
}

// Shows model in view; the view's old selection model goes with the old model.
void showModel(QAbstractItemView *view, NumberListModel *model)
{
    QItemSelectionModel *oldSelection = view->selectionModel();
    view->setModel(model);
    delete oldSelection;
}

// Runs a modal option dialog of page; read takes its answers whatever the outcome. False when
// the page went while the dialog was open: the caller must return without touching it.
template <typename Dialog, typename Read>
bool runOptionDialog(QWidget *page, bool &accepted, Read read)
{
    const QPointer<QWidget> self(page);
    const QPointer<Dialog> dialog = new Dialog(page);
    dialog->setModal(true);
    accepted = dialog->exec() == QDialog::Accepted;
    if (!self)
        return false;
    read(*dialog);
    delete dialog;
    return true;
}

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

FormVorn::FormVorn(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::FormVorn)
{
    m_ui->setupUi(this);
    initAD();

    setAcceptDrops(true);
    m_ui->extractPB->hide();
    m_sourceModel = new NumberListModel(this);
    m_targetModel = new NumberListModel(this);
    m_ui->destListView->setModel(m_targetModel);
    m_ui->lblProgress->hide();
    m_workingMovie = new QMovie(QStringLiteral(":/working.gif"), QByteArray(), this);
    m_ui->lblProgress->setMovie(m_workingMovie);
    m_workingMovie->start();
    initListView();

    initImportMenu();
    initMoveButtons();
    m_ui->importSegmentsPB->hide();
    m_ui->inputnumsegPB->hide();
}

FormVorn::~FormVorn()
{
    // A running worker reads the models and reports to this page: stop it first. Each
    // worker's destructor aborts its run and waits for its thread.
    delete m_numberCreate;
    delete m_importProxy;
    delete m_numberOutOrder;
    delete m_processorProxy;
    delete m_numberExport;
    delete m_numberCopy;
    delete m_moveProxy;

    m_advertisement->abort();
    m_advertisement->wait();
    qDeleteAll(m_moveButtons);
    delete m_upWebView;
    delete m_bottomWebView;
    delete m_sourceListView;
    delete m_advertisement;
    delete m_importMenu;
    delete m_ui;
    // Models from workers have no parent.
    delete m_sourceModel;
    delete m_targetModel;
    delete m_blackListModel;
}

void FormVorn::initAD()
{
    m_pageAds = KOVDataBase::getLocalPageAds();
    const QString cacheFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/cache");
    const QString version = KOVDataBase::getAppVersion();

    m_upWebView = new CacheWebView(this);
    m_ui->horizontalLayoutSource->addWidget(m_upWebView);
    const QString upUrl = m_pageAds.value(QStringLiteral("ad_app2_index_up"));
    const QString bottomUrl = m_pageAds.value(QStringLiteral("ad_app2_index_bottom"));
    m_upWebView->setPageUrl(upUrl + QStringLiteral("?s=s&ver=") + version, cacheFolder);

    m_bottomWebView = new CacheWebView(this);
    m_ui->verticalLayoutWebview->addWidget(m_bottomWebView);
    m_bottomWebView->setPageUrl(bottomUrl + QStringLiteral("?ver=") + version, cacheFolder);

    m_advertisement = new Advertisement;
    m_ui->destListView->hide();
    connect(m_advertisement, &Advertisement::adUpdated, this, &FormVorn::onAdUpdated);
    connect(m_ui->adLabel, &QLabel::linkActivated, this, &FormVorn::onLinkActivated);
    m_ui->adLabel->hide();
}

void FormVorn::initListView()
{
    m_sourceListView = new DragDropListView(this);
    m_sourceListView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_sourceListView->hide();
    m_ui->horizontalLayoutSource->addWidget(m_sourceListView);
    connect(m_sourceListView, &DragDropListView::filesDragDropped, this, &FormVorn::onFileDnD);
    m_ui->sourceListView->hide();
}

void FormVorn::initImportMenu()
{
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
    if (m_upWebView->isVisible()) {
        m_upWebView->hide();
        m_sourceListView->show();
    }
}

bool FormVorn::checkThreadFinished()
{
    if (m_idle) {
        m_idle = false;
        return true;
    }
    QMessageBox::information(this, QStringLiteral("提示"),
                             QStringLiteral("当前任务暂未结束，请等待当前任务结束后再执行下一操作"));
    return false;
}

bool FormVorn::checkModel(NumberListModel *model)
{
    if (model->getCount() > 0)
        return true;
    // The gate is freed before the box, which the page may not outlive.
    m_idle = true;
    QMessageBox::critical(this, QStringLiteral("提示"), QStringLiteral("没有可以操作的号码!"));
    return false;
}

bool FormVorn::checkCurrentSystemAvailable(const QString &text)
{
    return checkLoad(heldLoad() + text.length() / kBytesPerUnit);
}

bool FormVorn::checkCurrentSystemAvailable(const QStringList &files)
{
    // 64-bit: inputs of 2 GiB and more must not wrap to a small load.
    qint64 bytes = 0;
    for (const QString &file : files)
        bytes += QFileInfo(file).size();
    const qint64 load = heldLoad() + bytes / kBytesPerUnit;
    DebugLine::write(QString::number(load));
    return checkLoad(load);
}

bool FormVorn::checkCurrentSystemAvailable(int segments)
{
    return checkLoad(heldLoad() + segments);
}

qint64 FormVorn::heldLoad() const
{
    return (qint64(m_sourceModel->getCount()) + m_targetModel->getCount()) / kNumbersPerUnit;
}

bool FormVorn::checkLoad(qint64 load)
{
    if (load <= kMaxLoad)
        return true;
    m_idle = true;
    QMessageBox::critical(this, QStringLiteral("提示"),
                          QStringLiteral("您要处理的号码已经超过系统处理能力!"));
    return false;
}

void FormVorn::displayStatistics()
{
    const int sourceCount = m_sourceModel->getCount();
    const int targetCount = m_targetModel->getCount();
    m_ui->sourcecounterLabel->setText(QStringLiteral("当前原始号码：") + number2Thousandth(sourceCount)
                                      + QStringLiteral("个"));
    m_ui->destcounterLabel->setText(QStringLiteral("当前目标号码：") + number2Thousandth(targetCount)
                                    + QStringLiteral("个"));
    m_bottomWebView->setVisible(targetCount == 0);
    m_ui->destListView->setVisible(targetCount != 0);
    m_upWebView->setVisible(sourceCount == 0);
    m_sourceListView->setVisible(sourceCount != 0);
    DebugLine::write(QStringLiteral("Elapse Time ")
                     + QString::number(m_elapsed.isValid() ? m_elapsed.elapsed() : 0));
}

QString FormVorn::number2Thousandth(int n)
{
    const QString digits = QString::number(n);
    QString text;
    for (int i = 0; i < digits.size(); ++i) {
        text += digits.at(i);
        const int remaining = digits.size() - i;
        if (remaining > 3 && remaining % 3 == 1)
            text += QLatin1Char(',');
    }
    return text;
}

void FormVorn::clearNumberListModel(NumberListModel *model)
{
    model->clear();
    displayStatistics();
    m_idle = true;
}

void FormVorn::on_clearoriPB_clicked()
{
    if (checkThreadFinished())
        clearNumberListModel(m_sourceModel);
}

void FormVorn::on_cleardestPB_clicked()
{
    if (checkThreadFinished())
        clearNumberListModel(m_targetModel);
}

void FormVorn::startTask(QThread *worker)
{
    m_elapsed.start();
    m_ui->lblProgress->show();
    worker->start(QThread::InheritPriority);
}

void FormVorn::endTask()
{
    m_ui->progressBar->setValue(0);
    m_ui->lblProgress->hide();
    m_idle = true;
}

void FormVorn::setSourceModel(NumberListModel *model)
{
    showModel(m_sourceListView, model);
    delete m_sourceModel;
    m_sourceModel = model;
}

void FormVorn::setTargetModel(NumberListModel *model)
{
    showModel(m_ui->destListView, model);
    delete m_targetModel;
    m_targetModel = model;
}

void FormVorn::onNumberBuilt(NumberListModel *model)
{
    retire(m_importProxy);
    retire(m_numberCreate);
    setSourceModel(model);
    displayStatistics();
    endTask();
}

void FormVorn::onNumberProcessed(NumberListModel *model)
{
    retire(m_numberOutOrder);
    retire(m_processorProxy);
    if (m_processTarget == 0)
        setSourceModel(model);
    else
        setTargetModel(model);
    displayStatistics();
    endTask();
}

void FormVorn::onNumberMoved(NumberListModel *fromModel, NumberListModel *toModel)
{
    retire(m_moveProxy);
    if (m_moveDirection == MoveSourceToTarget) {
        setSourceModel(fromModel);
        setTargetModel(toModel);
    } else {
        setSourceModel(toModel);
        setTargetModel(fromModel);
    }
    displayStatistics();
    endTask();
}

void FormVorn::onExportFinished()
{
    if (m_numberExport) {
        m_numberExport->abort();
        retire(m_numberExport);
    }
    const QString failure = m_exportFailure;
    m_exportFailure.clear();
    // A failed export keeps its list: the numbers are not all in the files.
    if (failure.isEmpty()) {
        if (m_processTarget == 0)
            m_sourceModel->clear();
        else
            m_targetModel->clear();
    }
    displayStatistics();
    endTask();
    if (failure.isEmpty())
        QMessageBox::information(this, QStringLiteral("结果"), QStringLiteral("号码导出完成！"));
    else
        QMessageBox::critical(this, QStringLiteral("错误"), failure);
}

void FormVorn::onExportFailed(const QString &message)
{
    m_exportFailure = message;
}

void FormVorn::onNumberCopy(const QString &content)
{
    retire(m_numberCopy);
    endTask();
    QApplication::clipboard()->setText(content, QClipboard::Clipboard);
    QMessageBox::information(this, QStringLiteral("结果"), QStringLiteral("复制完成！"));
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
    m_ui->progressBar->setRange(0, 2 * max);
    m_ui->progressBar->setValue(0);
}

void FormVorn::onBlackProgressUpdated(int current)
{
    m_ui->progressBar->setValue(current);
}

void FormVorn::onAdUpdated(const QString &adText, const QString &adUrl)
{
    // Text from the configuration: shown as text, the address kept within its quotes.
    m_ui->adLabel->setText(QStringLiteral("<a href=\"") + adUrl.toHtmlEscaped() + QStringLiteral("\">")
                           + adText.toHtmlEscaped() + QStringLiteral("</a>"));
}

void FormVorn::onLinkActivated(const QString &url)
{
    onLinkClicked(QUrl(url));
}

void FormVorn::onLinkClicked(const QUrl &url)
{
    if (isWebAddress(url))
        QDesktopServices::openUrl(url);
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
    if (checkThreadFinished())
        buildFromFile(NumberBuildFromNumberFile);
}

void FormVorn::buildFromFile(NumberBuildType type)
{
    const QPointer<FormVorn> self(this);
    const QStringList files = getOpenFileNames();
    if (!self)
        return;
    if (files.isEmpty()) {
        m_idle = true;
        return;
    }
    if (checkCurrentSystemAvailable(files))
        importFiles(files, type);
}

void FormVorn::importFiles(const QStringList &files, NumberBuildType type)
{
    m_importProxy = new ImportProxy(m_sourceModel);
    m_importProxy->setFetchList(files);
    m_importProxy->setBuildType(type);
    connect(m_importProxy, &ImportProxy::numberBuilt, this, &FormVorn::onNumberBuilt);
    startWorker(m_importProxy);
}

void FormVorn::on_pastePB_clicked()
{
    if (checkThreadFinished())
        buildFromPaste();
}

void FormVorn::buildFromPaste()
{
    const QString text = QApplication::clipboard()->text(QClipboard::Clipboard);
    if (text.isEmpty()) {
        m_idle = true;
        QMessageBox::critical(this, QStringLiteral("提示"), QStringLiteral("剪贴板不可用!"));
        return;
    }
    if (!checkCurrentSystemAvailable(text))
        return;
    m_importProxy = new ImportProxy(m_sourceModel);
    m_importProxy->setFetchList({text});
    m_importProxy->setBuildType(NumberBuildFromText);
    connect(m_importProxy, &ImportProxy::numberBuilt, this, &FormVorn::onNumberBuilt);
    startWorker(m_importProxy);
}

void FormVorn::onFileDnD(const QStringList &files)
{
    if (!checkThreadFinished())
        return;
    if (files.isEmpty()) {
        m_idle = true;
        return;
    }
    if (checkCurrentSystemAvailable(files))
        importFiles(files, NumberBuildFromNumberFile);
}

void FormVorn::on_comparePB_clicked()
{
    const QPointer<FormVorn> self(this);
    const QPointer<DialogFileCompare> dialog = new DialogFileCompare(this);
    dialog->setPageLoad((m_sourceModel->getCount() + m_targetModel->getCount()) / kNumbersPerUnit);
    connect(dialog, &DialogFileCompare::joinSource, this, &FormVorn::onJoinSource);
    dialog->setModal(true);
    dialog->exec();
    // A page destroyed meanwhile took the dialog with it.
    if (self)
        delete dialog;
}

void FormVorn::onJoinSource(const QStringList &files)
{
    DebugLine::write(files.join(QLatin1Char(' ')));
    onFileDnD(files);
}

void FormVorn::buildFromSegments(const QStringList &segments)
{
    if (!checkCurrentSystemAvailable(segments.size()))
        return;
    m_numberCreate = new NumberCreate(m_sourceModel);
    m_numberCreate->setFilters(QMultiMap<int, QString>{{0, QStringLiteral("\\d{4}")}});
    m_numberCreate->setSegments(segments);
    connect(m_numberCreate, &NumberCreate::numberCreated, this, &FormVorn::onNumberBuilt);
    startWorker(m_numberCreate);
}

void FormVorn::on_pushButtonHelpme_clicked()
{
    if (!checkThreadFinished())
        return;
    const QPointer<FormVorn> self(this);
    QStringList segments;
    {
        DialogSelectSegment2 dialog;
        if (dialog.exec() == QDialog::Accepted) {
            for (const QStringList &row : dialog.getSelectedSegmentsInfo())
                segments.append(row.value(1));
        }
    }
    if (!self)
        return;
    if (segments.isEmpty())
        m_idle = true;
    else
        buildFromSegments(segments);
}

void FormVorn::onImportSegFileActionTriggered()
{
    if (!checkThreadFinished())
        return;
    const QPointer<FormVorn> self(this);
    const QString path = getOpenFileName();
    if (!self)
        return;
    if (path.isEmpty()) {
        m_idle = true;
        return;
    }
    if (QFileInfo(path).size() > kMaxSegmentFileBytes) {
        m_idle = true;
        QMessageBox::critical(this, QStringLiteral("提示"), QStringLiteral("号段文件不能大于50K!"));
        return;
    }
    const QStringList segments = extractSegmentFromTxtFile(path);
    if (segments.isEmpty())
        m_idle = true;
    else
        buildFromSegments(segments);
}

QStringList FormVorn::extractSegmentFromTxtFile(const QString &path)
{
    QStringList segments;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return segments;
    // Users' segment files come from Windows machines.
    QTextStream stream(&file);
    stream.setCodec("GBK");
    const QRegExp segment = NumberReg::getSegmentReg();
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        if (segment.exactMatch(line))
            segments.append(line);
    }
    return segments;
}

void FormVorn::on_inputnumsegPB_clicked()
{
    if (checkThreadFinished())
        buildFromInputSegment();
}

void FormVorn::buildFromInputSegment()
{
    bool accepted = false;
    QString segment;
    if (!runOptionDialog<DialogInputNumSeg>(this, accepted, [&segment](DialogInputNumSeg &d) { segment = d.getNumSeg(); }))
        return;
    if (accepted)
        buildFromSegments({segment});
    else
        m_idle = true;
}

void FormVorn::on_importSegmentsPB_clicked()
{
    if (checkThreadFinished())
        buildFromImportSegment();
}

void FormVorn::buildFromImportSegment()
{
    bool accepted = false;
    QStringList segments;
    if (!runOptionDialog<DialogSelectSegment>(this, accepted,
                                              [&segments](DialogSelectSegment &d) { segments = d.getSelectedSegments(); }))
        return;
    if (accepted && !segments.isEmpty())
        buildFromSegments(segments);
    else
        m_idle = true;
}

void FormVorn::onPreFileActionTriggered()
{
    DialogPreFile dialog;
    dialog.exec();
}

void FormVorn::buildFromExtract()
{
    bool accepted = false;
    NumberBuildType type = NumberBuildFromTextFile;
    if (!runOptionDialog<DialogSetExtractMethod>(this, accepted,
                                                 [&type](DialogSetExtractMethod &d) { type = d.getBuildType(); }))
        return;
    if (!accepted)
        m_idle = true;
    else if (type == NumberBuildFromTextFile)
        buildFromFile(NumberBuildFromTextFile);
    else
        buildFromPaste();
}

void FormVorn::initMoveButtons()
{
    const QList<QHBoxLayout *> rows = {m_ui->horizontalLayout11, m_ui->horizontalLayout22, m_ui->horizontalLayout33,
                                        m_ui->horizontalLayout44};
    const QList<void (FormVorn::*)()> handlers = {
        &FormVorn::slot_upbyvaluePB_clicked, &FormVorn::slot_downbyvaluePB_clicked,
        &FormVorn::slot_upbycomboPB_clicked, &FormVorn::slot_downbycomboPB_clicked,
        &FormVorn::slot_upbytypePB_clicked,  &FormVorn::slot_downbytypePB_clicked,
        &FormVorn::slot_upbyallPB_clicked,   &FormVorn::slot_downbyallPB_clicked};
    for (int i = 0; i < handlers.size(); ++i) {
        auto *button = new QPushButton(i % 2 == 0 ? QStringLiteral("↑") : QStringLiteral("↓"));
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        button->setFixedWidth(28);
        button->setFixedHeight(23);
        rows.at(i / 2)->addWidget(button);
        connect(button, &QPushButton::clicked, this, handlers.at(i));
        m_moveButtons.append(button);
    }
}

void FormVorn::moveBetweenLists(MoveFunction move, NumberMoveDirection direction)
{
    if (!checkThreadFinished())
        return;
    if (direction == MoveTargetToSource)
        (this->*move)(m_targetModel, m_sourceModel, direction);
    else
        (this->*move)(m_sourceModel, m_targetModel, direction);
}

void FormVorn::slot_upbyvaluePB_clicked()
{
    moveBetweenLists(&FormVorn::moveNumberByValue, MoveTargetToSource);
}

void FormVorn::slot_downbyvaluePB_clicked()
{
    moveBetweenLists(&FormVorn::moveNumberByValue, MoveSourceToTarget);
}

void FormVorn::slot_upbycomboPB_clicked()
{
    moveBetweenLists(&FormVorn::moveNumberByCombo, MoveTargetToSource);
}

void FormVorn::slot_downbycomboPB_clicked()
{
    moveBetweenLists(&FormVorn::moveNumberByCombo, MoveSourceToTarget);
}

void FormVorn::slot_upbytypePB_clicked()
{
    moveBetweenLists(&FormVorn::moveNumberByType, MoveTargetToSource);
}

void FormVorn::slot_downbytypePB_clicked()
{
    moveBetweenLists(&FormVorn::moveNumberByType, MoveSourceToTarget);
}

void FormVorn::slot_upbyallPB_clicked()
{
    moveBetweenLists(&FormVorn::moveNumerByAll, MoveTargetToSource);
}

void FormVorn::slot_downbyallPB_clicked()
{
    moveBetweenLists(&FormVorn::moveNumerByAll, MoveSourceToTarget);
}

void FormVorn::moveNumerByAll(NumberListModel *from, NumberListModel *to, NumberMoveDirection direction)
{
    if (!checkModel(from))
        return;
    m_moveDirection = direction;
    m_moveProxy = new NumberMoveProxy(from, to);
    connect(m_moveProxy, &NumberMoveProxy::numberMoved, this, &FormVorn::onNumberMoved);
    m_moveProxy->setMoveType(NumberMoveAll);
    startWorker(m_moveProxy);
}

void FormVorn::moveNumberByValue(NumberListModel *from, NumberListModel *to, NumberMoveDirection direction)
{
    if (!checkModel(from))
        return;
    m_moveDirection = direction;
    bool accepted = false;
    QRegExp expression;
    if (!runOptionDialog<DialogSetValueFilter>(this, accepted,
                                               [&expression](DialogSetValueFilter &d) { expression = d.getRegExp(); }))
        return;
    if (accepted)
        filterNumberByRegExp(from, to, {expression});
    else
        m_idle = true;
}

void FormVorn::moveNumberByCombo(NumberListModel *from, NumberListModel *to, NumberMoveDirection direction)
{
    if (!checkModel(from))
        return;
    m_moveDirection = direction;
    bool accepted = false;
    QStringList patterns;
    if (!runOptionDialog<DialogSetComboFilter>(this, accepted,
                                               [&patterns](DialogSetComboFilter &d) { patterns = d.getRegExpList(); }))
        return;
    if (!accepted) {
        m_idle = true;
        return;
    }
    QList<QRegExp> expressions;
    for (const QString &pattern : patterns)
        expressions.append(QRegExp(pattern, Qt::CaseSensitive, QRegExp::RegExp));
    filterNumberByRegExp(from, to, expressions);
}

void FormVorn::moveNumberByType(NumberListModel *from, NumberListModel *to, NumberMoveDirection direction)
{
    if (!checkModel(from))
        return;
    m_moveDirection = direction;
    bool accepted = false;
    QString type;
    if (!runOptionDialog<DialogSetTypeFilter>(this, accepted, [&type](DialogSetTypeFilter &d) { type = d.getType(); }))
        return;
    if (!accepted) {
        m_idle = true;
        return;
    }
    if (type == QLatin1String("CMCC")) {
        filterNumberByRegExp(from, to, {NumberReg::getCMCCReg()});
    } else if (type == QLatin1String("CUTC")) {
        filterNumberByRegExp(from, to, {NumberReg::getCUTCReg()});
    } else if (type == QLatin1String("CTCC")) {
        filterNumberByRegExp(from, to, {NumberReg::getCTCCReg()});
    } else if (type.length() == kRangeLength) {
        const QStringList ends = type.split(QLatin1Char('-'));
        DebugLine::write(ends.first());
        filterNumberByRange(from, to, ends.first(), ends.last());
    } else {
        // The dialog accepts no other answer.
        m_idle = true;
    }
}

void FormVorn::filterNumberByRegExp(NumberListModel *from, NumberListModel *to, const QList<QRegExp> &list)
{
    m_moveProxy = new NumberMoveProxy(from, to);
    connect(m_moveProxy, &NumberMoveProxy::numberMoved, this, &FormVorn::onNumberMoved);
    m_moveProxy->setMoveType(NumberMoveByRegexp);
    m_moveProxy->setRegexpList(list);
    startWorker(m_moveProxy);
}

void FormVorn::filterNumberByRange(NumberListModel *from, NumberListModel *to, const QString &low, const QString &high)
{
    m_moveProxy = new NumberMoveProxy(from, to);
    connect(m_moveProxy, &NumberMoveProxy::numberMoved, this, &FormVorn::onNumberMoved);
    m_moveProxy->setMoveType(NumberMoveByRange);
    m_moveProxy->setRange(low, high);
    startWorker(m_moveProxy);
}

void FormVorn::processList(int target, NumberProcessType type)
{
    if (!checkThreadFinished())
        return;
    m_processTarget = target;
    processNumbers(target == 0 ? m_sourceModel : m_targetModel, type);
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

void FormVorn::processNumbers(NumberListModel *list, NumberProcessType type)
{
    if (!checkModel(list))
        return;
    if (type == NumberProcessRemoveBlackList) {
        const QPointer<FormVorn> self(this);
        const QString path = getOpenFileName();
        if (!self)
            return;
        if (path.isEmpty()) {
            m_idle = true;
            return;
        }
        if (!checkCurrentSystemAvailable(QStringList{path}))
            return;
        delete m_blackListModel;
        m_blackListModel = new NumberListModel;
        m_importProxy = new ImportProxy(m_blackListModel);
        m_importProxy->setFetchList({path});
        m_importProxy->setBuildType(NumberBuildFromNumberFile);
        connect(m_importProxy, &ImportProxy::numberBuilt, this, &FormVorn::onBlackListNumberBuilt);
        startTask(m_importProxy);
        return;
    }
    if (type == NumberProcessOutOrder) {
        m_numberOutOrder = new NumberOutOrder(list);
        connect(m_numberOutOrder, &NumberOutOrder::numberProcessed, this, &FormVorn::onNumberProcessed);
        startWorker(m_numberOutOrder);
        return;
    }
    m_processorProxy = new NumberProcessorProxy(list);
    connect(m_processorProxy, &NumberProcessorProxy::numberProcessed, this, &FormVorn::onNumberProcessed);
    m_processorProxy->setProcessType(type);
    startWorker(m_processorProxy);
}

void FormVorn::onBlackListNumberBuilt(NumberListModel *model)
{
    retire(m_importProxy);
    delete m_blackListModel;
    m_blackListModel = model;
    // The gate stays taken until the filtered list arrives.
    m_processorProxy = new NumberProcessorProxy(m_processTarget == 1 ? m_targetModel : m_sourceModel);
    connect(m_processorProxy, &NumberProcessorProxy::numberProcessed, this, &FormVorn::onNumberProcessed);
    m_processorProxy->setProcessType(NumberProcessRemoveBlackList);
    m_processorProxy->setBlackList(m_blackListModel);
    startWorker(m_processorProxy);
}

void FormVorn::on_copyPB_clicked()
{
    if (checkThreadFinished())
        copy();
}

void FormVorn::on_pushButtonCopy2_clicked()
{
    if (checkThreadFinished())
        copy2();
}

void FormVorn::copy()
{
    copyNumbers(m_sourceModel);
}

void FormVorn::copy2()
{
    copyNumbers(m_targetModel);
}

void FormVorn::copyNumbers(NumberListModel *list)
{
    if (list->getCount() > kMaxCopyCount) {
        m_idle = true;
        QMessageBox::critical(this, QStringLiteral("提示"), QStringLiteral("您要复制的号码超出了系统处理能力！"));
        return;
    }
    if (list->getCount() == 0) {
        m_idle = true;
        QMessageBox::critical(this, QStringLiteral("提示"), QStringLiteral("要复制的号码不存在！"));
        return;
    }
    m_numberCopy = new NumberCopy(list);
    connect(m_numberCopy, &NumberCopy::numberCopyed, this, &FormVorn::onNumberCopy);
    connect(m_numberCopy, &NumberCopy::progressMaxUpdated, this, &FormVorn::onProgressMaxUpdated);
    connect(m_numberCopy, &NumberCopy::progressUpdated, this, &FormVorn::onProgressUpdated);
    // The copy shows the animation but keeps the time of the last task.
    m_ui->lblProgress->show();
    m_numberCopy->start(QThread::InheritPriority);
}

NumberListModel *FormVorn::exportedList()
{
    m_processTarget = m_ui->sourceRb->isChecked() ? 0 : 1;
    return m_processTarget == 0 ? m_sourceModel : m_targetModel;
}

void FormVorn::exportChosenList(void (FormVorn::*exportList)(NumberListModel *))
{
    if (checkThreadFinished())
        (this->*exportList)(exportedList());
}

void FormVorn::on_exportByALLPB_clicked()
{
    exportChosenList(&FormVorn::exportNumbersByALL);
}

void FormVorn::on_exportByBatchPB_clicked()
{
    exportChosenList(&FormVorn::exportNumbersByBatch);
}

void FormVorn::on_exportByCorpPB_clicked()
{
    exportChosenList(&FormVorn::exportNumbersByCorp);
}

void FormVorn::on_exportByRegionPB_clicked()
{
    exportChosenList(&FormVorn::exportNumbersByCity);
}

void FormVorn::on_exportByTimesPB_clicked()
{
    exportChosenList(&FormVorn::exportNumbersByTimes);
}

void FormVorn::on_exportBySegmentPB_clicked()
{
    exportChosenList(&FormVorn::exportNumbersBySegment);
}

void FormVorn::exportNumbersByALL(NumberListModel *list)
{
    if (checkModel(list))
        startExport(list, NumberExportAll);
}

void FormVorn::exportNumbersByBatch(NumberListModel *list)
{
    if (!checkModel(list))
        return;
    bool accepted = false;
    int size = 0;
    bool group = true;
    if (!runOptionDialog<DialogExportBatchSet>(this, accepted, [&size, &group](DialogExportBatchSet &d) {
            size = d.getBatchSize();
            group = d.isAutoGroup();
        }))
        return;
    if (!accepted) {
        m_idle = true;
        return;
    }
    startExport(list, NumberExportByBatch, [size, group](NumberExport *worker) {
        worker->setGroupSate(group);
        worker->setBatchSize(size);
    });
}

void FormVorn::exportNumbersByCorp(NumberListModel *list)
{
    if (checkModel(list))
        startExport(list, NumberExportByCorp);
}

void FormVorn::exportNumbersByCity(NumberListModel *list)
{
    if (!checkModel(list))
        return;
    bool accepted = false;
    bool city = false;
    if (!runOptionDialog<DialogSetExportRegionType>(this, accepted,
                                                    [&city](DialogSetExportRegionType &d) { city = d.isCity(); }))
        return;
    if (!accepted) {
        m_idle = true;
        return;
    }
    startExport(list, NumberExportByRegion, [city](NumberExport *worker) { worker->setCityOrProvince(city); });
}

void FormVorn::exportNumbersByTimes(NumberListModel *list)
{
    if (checkModel(list))
        startExport(list, NumberExportByDuplicate);
}

void FormVorn::exportNumbersBySegment(NumberListModel *list)
{
    if (!checkModel(list))
        return;
    bool accepted = false;
    int length = 7;
    if (!runOptionDialog<DialogSetSegment>(this, accepted,
                                           [&length](DialogSetSegment &d) { length = d.getSegmentLength(); }))
        return;
    if (!accepted) {
        m_idle = true;
        return;
    }
    startExport(list, NumberExportBySegment, [length](NumberExport *worker) { worker->setSegment(length); });
}

void FormVorn::startExport(NumberListModel *list, NumberExportType type,
                           const std::function<void(NumberExport *)> &configure)
{
    const QPointer<FormVorn> self(this);
    const QString prefix = getSaveFileNamePrefix();
    if (!self)
        return;
    if (prefix.isEmpty()) {
        m_idle = true;
        return;
    }
    m_numberExport = new NumberExport(list, prefix, type);
    if (configure)
        configure(m_numberExport);
    m_exportFailure.clear();
    connect(m_numberExport, &NumberExport::exportFailed, this, &FormVorn::onExportFailed);
    connect(m_numberExport, &NumberExport::exportFinished, this, &FormVorn::onExportFinished);
    startWorker(m_numberExport);
}

QString FormVorn::getSaveFileNamePrefix()
{
    const QString name = QFileDialog::getSaveFileName(this, QStringLiteral("导出文件"), StartFolder::forExport(),
                                                      tr("Text Files (*.txt)"), nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
    if (name.isEmpty())
        return QString();
    const QFileInfo chosen(name);
    KOVDataBase::updateExportDir(chosen.absolutePath());
    return chosen.absolutePath() + QLatin1Char('/') + chosen.completeBaseName();
}
