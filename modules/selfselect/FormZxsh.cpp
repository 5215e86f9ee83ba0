/*
 * Builds the self-select page from its parts (account strip, command area, the free, reservation
 * and hot-area tabs, and the advertisement), puts them into the designer's layouts and links their
 * tab order. setAccountInfo hands the account map to each part in turn, and stops handing it on
 * once the page has been deleted or a newer map has arrived. A non-empty map wires the parts
 * together and starts the 5000 ms timer, whose ticks start a pass of both sync objects; an empty
 * map removes that wiring. stopService and the destructor stop the timer, then abort each sync
 * object and wait for it.
 */
#include "FormZxsh.h"
#include "ui_FormZxsh.h"

#include "AutoSyncZxshData_p.h"
#include "AutoSyncZxshSltPackno_p.h"
#include "FormAccountInfo_p.h"
#include "FormCommandArea_p.h"
#include "FormShkjFree_p.h"
#include "FormShkjHotArea_p.h"
#include "FormShkjReserve_p.h"

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>
#include <shared/common/TabChain.h>
#include <shared/quickcheck/FormAd.h>

#include <QIcon>
#include <QPointer>
#include <QTimer>

namespace {

// Milliseconds between the ticks that start the sync passes.
constexpr int TaskInterval = 5000;
// Indexes of the tab widget's pages, used by onZxshDown and onZxshReserve; they must match the
// page order in the designer form.
enum Tab { FreeTab = 0, HotAreaTab = 1, ReserveTab = 2 };

} // namespace

FormZxsh::FormZxsh(QWidget *parent)
    : ServicePage(parent)
    , ui(new Ui::FormZxsh)
{
    // The layouts that initUI fills are created here, so this call must come first.
    ui->setupUi(this);
    // The parts must exist before initUI can add them to the layouts.
    initVariables();
    initUI();
}

FormZxsh::~FormZxsh()
{
    // The timer is stopped first so that no later tick starts another pass while the sync objects
    // are shutting down.
    m_timer->stop();
    // Aborting before waiting ends any blocked service call, so the waits can return.
    m_syncData->abort();
    m_syncPackno->abort();
    KOVDataBase::waitFor(m_syncData);
    KOVDataBase::waitFor(m_syncPackno);
    delete m_timer;
    delete m_syncData;
    delete m_syncPackno;
    delete m_ad;
    delete m_free;
    delete m_reserve;
    delete m_hotArea;
    delete m_commandArea;
    delete m_accountInfo;
    delete ui;
    DebugLine::write(QStringLiteral("FormZxsh Destroyed."));
}

QString FormZxsh::title() const
{
    return QStringLiteral("实号快‘拣’");
}

QIcon FormZxsh::icon() const
{
    return QIcon(QStringLiteral(":/zxsh.png"));
}

void FormZxsh::initVariables()
{
    // The parts are created without a parent; adding them to the layouts in initUI gives them one.
    m_accountInfo = new FormAccountInfo;
    m_commandArea = new FormCommandArea;
    m_free = new FormShkjFree;
    m_reserve = new FormShkjReserve;
    m_hotArea = new FormShkjHotArea;
    m_ad = new quickcheck::FormAd(quickcheck::FormAd::selfSelectValues());
    m_timer = new QTimer;
    m_syncData = new AutoSyncZxshData;
    m_syncPackno = new AutoSyncZxshSltPackno;

    // These two connections last for the page's whole life and are outside m_connections, so the
    // login button and the free tab's downloads still reach the strip after sign-off.
    connect(m_accountInfo, &FormAccountInfo::buttonLoginClick, this, &FormZxsh::buttonLoginClick);
    connect(m_free, &FormShkjFree::dataDownload, m_accountInfo, &FormAccountInfo::onDataUpdated);
}

void FormZxsh::initUI()
{
    ui->verticalLayoutAd->addWidget(m_ad);
    ui->horizontalLayoutAccount->addWidget(m_accountInfo);
    ui->horizontalLayoutCmd->addWidget(m_commandArea);
    ui->verticalLayoutFree->addWidget(m_free);
    ui->verticalLayoutReserve->addWidget(m_reserve);
    ui->verticalLayoutHotArea->addWidget(m_hotArea);
    // The account strip and the command area above the tabs, the advertisement beside them.
    TabChain::link({m_accountInfo, m_commandArea, ui->tabWidget, m_ad});
}

void FormZxsh::setAccountInfo(QMap<QString, QString> info)
{
    // On sign-off the timer keeps running, but its timeout connection is part of the removed
    // wiring, so its ticks start no passes.
    if (info.isEmpty()) {
        disconnectSignals();
    } else {
        connectSignals();
        // A repeated sign-on leaves a running timer alone, so its interval is not restarted.
        if (!m_timer->isActive())
            m_timer->start(TaskInterval);
    }
    // The page's parts wait for service calls in local event loops (the strip's quota, the hot
    // areas), during which the page may be deleted or given another account: the rest then
    // gets nothing of this one.
    const int change = ++m_accountChanges;
    const QPointer<FormZxsh> self(this);
    // self is tested first, so a deleted page's counter is never read. For example, the first call
    // takes change 1, and the strip's quota call then spins a local loop in which a sign-off
    // raises the counter to 2. When the first call resumes, 1 no longer equals 2, so it returns
    // and the later parts never receive the old map after the empty one.
    const auto replaced = [&] { return !self || change != m_accountChanges; };
    m_accountInfo->setAccountInfo(info);
    if (replaced())
        return;
    m_commandArea->setAccountInfo(info);
    if (replaced())
        return;
    m_free->setAccountInfo(info);
    if (replaced())
        return;
    m_reserve->setAccountInfo(info);
    if (replaced())
        return;
    m_hotArea->setAccountInfo(info);
    if (replaced())
        return;
    m_ad->setAccountInfo(info);
    if (replaced())
        return;
    m_syncData->setAccountInfo(info);
    m_syncPackno->setAccountInfo(info);
}

void FormZxsh::connectSignals()
{
    // Every sign-on hands a map: the wiring is made only once, so that no slot runs twice.
    if (!m_connections.isEmpty())
        return;
    // The connections are kept so that disconnectSignals can remove exactly these and no others.
    m_connections = {
        connect(m_commandArea, &FormCommandArea::zxshDownDataUpdated, m_free, &FormShkjFree::onDataUpdated),
        connect(m_commandArea, &FormCommandArea::zxshReserveDataUpdated, m_reserve, &FormShkjReserve::onDataUpdated),
        connect(m_commandArea, &FormCommandArea::zxshDownDataUpdated, this, &FormZxsh::onZxshDown),
        connect(m_commandArea, &FormCommandArea::zxshDownDataUpdated, m_accountInfo, &FormAccountInfo::onDataUpdated),
        connect(m_commandArea, &FormCommandArea::zxshReserveDataUpdated, this, &FormZxsh::onZxshReserve),
        connect(m_ad, &quickcheck::FormAd::userStateChanged, m_accountInfo, &FormAccountInfo::onDataUpdated),
        connect(m_syncData, &ZxshSyncThread::dataSync, m_free, &FormShkjFree::onDataUpdated),
        connect(m_timer, &QTimer::timeout, this, &FormZxsh::onTimeOut),
        connect(this, &FormZxsh::userStateChanged, m_accountInfo, &FormAccountInfo::onDataUpdated),
        connect(m_reserve, &FormShkjReserve::rowButtonClicked, m_commandArea, &FormCommandArea::onRowButtonClicked),
        connect(m_hotArea, &FormShkjHotArea::rowButtonClicked, m_commandArea, &FormCommandArea::onRowButtonClicked),
        connect(m_free, &FormShkjFree::rowButtonClicked, m_commandArea, &FormCommandArea::onRowButtonClicked),
    };
}

void FormZxsh::disconnectSignals()
{
    for (const QMetaObject::Connection &connection : qAsConst(m_connections))
        disconnect(connection);
    // Clearing the list lets the next non-empty map make the wiring again.
    m_connections.clear();
}

void FormZxsh::onTimeOut()
{
    // Each tick starts one pass of the task sync and one of the pack sync.
    m_syncData->startPass();
    m_syncPackno->startPass();
}

void FormZxsh::stopService()
{
    // The timer stays stopped until a later non-empty map starts it again.
    m_timer->stop();
    m_syncData->abort();
    KOVDataBase::waitFor(m_syncData);
    m_syncPackno->abort();
    KOVDataBase::waitFor(m_syncPackno);
}

void FormZxsh::updateUserState()
{
    // The strip refreshes only while signed on, because this connection belongs to m_connections.
    emit userStateChanged();
}

void FormZxsh::onZxshDown()
{
    // Shows the free tab, where the new task appears.
    ui->tabWidget->setCurrentIndex(FreeTab);
    // An order the service took comes with the next pass, also where its record was not stored.
    m_syncData->takeAsNewAccount();
}

void FormZxsh::onZxshReserve()
{
    ui->tabWidget->setCurrentIndex(ReserveTab);
}

void FormZxsh::onSyncPause()
{
    // Both sync objects are paused together, and onSyncResume resumes both together.
    m_syncData->setPause(true);
    m_syncPackno->setPause(true);
}

void FormZxsh::onSyncResume()
{
    m_syncData->setPause(false);
    m_syncPackno->setPause(false);
}
