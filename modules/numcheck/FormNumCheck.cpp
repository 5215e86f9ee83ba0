/*
 * Builds and runs the number-check page. The constructor makes the timers, the four worker threads
 * and the tab forms, wires their signals and places the forms in the tabs. setClientID() hands the
 * configured host, port and id to all of them. A signed-on account starts the login thread, whose
 * result is queued back, checked against a run tag and then handed to every child.
 * onLoginFinished() then starts the 5-second task timer and the 30-second heartbeat timer.
 * stopService() clears the accepted tag, stops both timers and aborts and waits for each thread.
 */
#include "FormNumCheck.h"
#include "ui_FormNumCheck.h"

#include "AutoHeartBeat.h"
#include "AutoLogin.h"
#include "AutoSyncData.h"
#include "AutoUploadFile.h"
#include "FormBzjcCharge.h"
#include "FormBzjcDealing.h"
#include "FormBzjcFee.h"
#include "FormBzjcFinished.h"
#include "FormBzjcUpload.h"
#include "NumCheckAccountService.h"

#include <shared/checktabs/FormAccountInfo.h>
#include <shared/checktabs/FormAd.h>
#include <shared/checktabs/UploadNotice.h>
#include <shared/common/TabChain.h>

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>
#include <page/Account.h>

#include <QIcon>
#include <QPointer>
#include <QTimer>

using checktabs::FormAccountInfo;
using checktabs::FormAd;

FormNumCheck::FormNumCheck(QWidget *parent)
    : ServicePage(parent)
    , ui(new Ui::FormNumCheck)
{
    DebugLine::write(QStringLiteral("FormNumCheck Creating."));
    ui->setupUi(this);
    initVariables();
    initUI();
    DebugLine::write(QStringLiteral("FormNumCheck Created."));
}

FormNumCheck::~FormNumCheck()
{
    // The threads are stopped and waited for first, so none still runs while its object, or a form
    // it signals, is deleted below.
    stopService();
    delete m_heartBeatTimer;
    delete m_taskTimer;
    delete m_autoHeartBeat;
    delete m_autoLogin;
    delete m_autoUpload;
    delete m_autoSync;
    delete m_formDealing;
    delete m_formAd;
    delete m_formCharge;
    delete m_formFee;
    delete m_formUpload;
    delete ui;
    DebugLine::write(QStringLiteral("FormNumCheck Destroyed."));
}

QString FormNumCheck::title() const
{
    return QStringLiteral("智能号码检测");
}

QIcon FormNumCheck::icon() const
{
    return QIcon(QStringLiteral(":/tessaly.png"));
}

void FormNumCheck::initVariables()
{
    // Everything is made without a parent, which is why the destructor deletes these objects
    // itself.
    m_taskTimer = new QTimer;
    m_heartBeatTimer = new QTimer;
    m_autoLogin = new AutoLogin;
    m_autoHeartBeat = new AutoHeartBeat;
    m_autoUpload = new AutoUploadFile;
    m_autoSync = new AutoSyncData;
    m_formDealing = new FormBzjcDealing;
    m_formAd = new FormAd(QStringLiteral("ad_"), QStringLiteral("FormNumchk.FormAd Destroyed."));
    // The strip takes over the account service through the unique pointer.
    m_formAccountInfo = new FormAccountInfo({QStringLiteral("空号检测服务"),
                                             QStringLiteral("FormRiddle.FormAccountInfo Destroyed."),
                                             {{QStringLiteral("tekh"), QStringLiteral("1")},
                                              {QStringLiteral("dukh"), QStringLiteral("2")}}},
                                            std::make_unique<NumCheckAccountService>());
    m_formFinished = new FormBzjcFinished;
    m_formFee = new FormBzjcFee;
    m_formCharge = new FormBzjcCharge;
    m_formUpload = new FormBzjcUpload;

    // The task timer drives the upload and sync passes, and the heartbeat timer drives the
    // heartbeat thread.
    connect(m_taskTimer, &QTimer::timeout, this, &FormNumCheck::onTimeOutTask);
    connect(m_heartBeatTimer, &QTimer::timeout, this, &FormNumCheck::onTimeOutHeartBeat);
    // Every upload outcome and each progress step refreshes the upload list. Only a success
    // refreshes the account strip.
    connect(m_autoUpload, &AutoUploadFile::uploadFailed, m_formUpload, &FormBzjcUpload::onDataUpdated);
    connect(m_autoUpload, &AutoUploadFile::uploadSucceed, m_formUpload, &FormBzjcUpload::onDataUpdated);
    connect(m_autoUpload, &AutoUploadFile::uploadProgressUpdated, m_formUpload, &FormBzjcUpload::onDataUpdated);
    connect(m_autoUpload, &AutoUploadFile::uploadSucceed, m_formAccountInfo, &FormAccountInfo::onDataUpdated);
    checktabs::UploadNotice::follow(m_autoUpload, this);
    // Each sync pass refreshes the monitor, results and upload tables.
    connect(m_autoSync, &AutoSyncData::dataSync, m_formDealing, &FormBzjcDealing::onDataUpdated);
    connect(m_autoSync, &AutoSyncData::dataSync, m_formFinished, &FormBzjcFinished::onDataUpdated);
    connect(m_autoSync, &AutoSyncData::dataSync, m_formUpload, &FormBzjcUpload::onDataUpdated);
    // The login result goes to the ten receivers and the page in onLoginResult(), tagged with
    // its run, so that a result of a login that a stop cut short changes nothing.
    connect(m_autoLogin, &AutoLogin::loginFinished, this,
            [this](QMap<QString, QString> info) {
                // This runs in the thread that emits loginFinished, hence the atomic read. The tag
                // is fixed at emission, not when the queued call later runs on the page's thread.
                const int tag = m_runningLogin.load();
                QMetaObject::invokeMethod(this, [this, info, tag] { onLoginResult(info, tag); },
                                          Qt::QueuedConnection);
            },
            Qt::DirectConnection);
    // The strip's login button becomes the page's request to the window. Balance in and out go to
    // the task monitor.
    connect(m_formAccountInfo, &FormAccountInfo::buttonLoginClick, this, &FormNumCheck::buttonLoginClick);
    connect(m_formAccountInfo, &FormAccountInfo::blanceIn, m_formDealing, &FormBzjcDealing::onBalanceIn);
    connect(m_formAccountInfo, &FormAccountInfo::blanceOut, m_formDealing, &FormBzjcDealing::onBalanceOut);
}

void FormNumCheck::initUI()
{
    ui->verticalLayoutAd->addWidget(m_formAd);
    ui->horizontalLayoutAccount->addWidget(m_formAccountInfo);
    // The upload list and the task monitor share the upload tab's layout, list first.
    ui->verticalLayoutUpload->addWidget(m_formUpload);
    ui->verticalLayoutUpload->addWidget(m_formDealing);
    ui->verticalLayoutFinished->addWidget(m_formFinished);
    ui->verticalLayoutCharge->addWidget(m_formCharge);
    ui->verticalLayoutFee->addWidget(m_formFee);
    // The account strip above the tabs, the advertisement beside them.
    TabChain::link({m_formAccountInfo, ui->tabWidget, m_formAd});
}

void FormNumCheck::setClientID(QString clientID)
{
    m_clientID = clientID;
    // The configuration list is used as client name, notice page, host and port, in that order. An
    // unknown id yields an empty list and so returns here.
    const QStringList config = KOVDataBase::getLocalClientConfigs().value(clientID);
    if (config.size() < 4)
        return;
    m_host = config.at(2);
    m_port = config.at(3);
    m_formAd->setNoticeUrl(config.at(1));
    m_autoHeartBeat->setHost(m_host, m_port);
    m_autoLogin->setHost(m_host, m_port);
    m_autoUpload->setHost(m_host, m_port);
    m_autoSync->setHost(m_host, m_port);
    m_formAccountInfo->setHost(m_host, m_port);
    m_formFinished->setClientName(config.at(0));
    m_formFinished->setHost(m_host, m_port);
    m_formCharge->setHost(m_host, m_port);
    m_formFee->setHost(m_host, m_port);
    m_formAccountInfo->setClientID(clientID);
    m_formDealing->setClientID(clientID);
    m_formUpload->setClientID(clientID);
    m_formAd->setClientID(clientID);
    m_formFinished->setClientID(clientID);
    m_formFee->setClientID(clientID);
    m_formCharge->setClientID(clientID);
    m_autoLogin->setClientID(clientID);
    m_autoUpload->setClientID(clientID);
    m_autoSync->setClientID(clientID);
}

void FormNumCheck::setAccountInfo(QMap<QString, QString> info)
{
    // While signed on, only the login thread gets the map; the children receive it from
    // onLoginResult(). A login already running is not restarted, but its thread still gets the new
    // map.
    if (Account::fromMap(info).isSignedOn()) {
        m_autoLogin->setAccountInfo(info);
        if (!m_autoLogin->isRunning())
            startLogin();
        return;
    }
    // Signed off: the service is stopped before any thread gets the empty map. The login thread is
    // not given it.
    m_accountInfo = info;
    stopService();
    m_autoUpload->setAccountInfo(info);
    m_autoSync->setAccountInfo(info);
    m_formDealing->setAccountInfo(info);
    m_formUpload->setAccountInfo(info);
    m_formFinished->setAccountInfo(info);
    m_formAccountInfo->setAccountInfo(info);
    m_formAd->setAccountInfo(info);
    m_formCharge->setAccountInfo(info);
    m_formFee->setAccountInfo(info);
    m_autoHeartBeat->setAccountInfo(info);
}

void FormNumCheck::startLogin()
{
    // Tags cycle through 1 to 1000000 and are never 0, which stays reserved for "take none". For
    // example, 0 gives 1, 41 gives 42, and 1000000 gives 1000000 % 1000000 + 1 = 1.
    m_lastLogin = m_lastLogin % 1000000 + 1;
    // The running tag is for the login thread to read when it reports; the accepted tag is for the
    // page to compare against.
    m_runningLogin = m_lastLogin;
    m_acceptedLogin = m_lastLogin;
    m_autoLogin->start(QThread::InheritPriority);
}

void FormNumCheck::onLoginResult(const QMap<QString, QString> &info, int tag)
{
    // A tag of 0 is a report from a run that was never tagged. Any tag other than the accepted one
    // comes from a stopped or superseded run.
    if (tag == 0 || tag != m_acceptedLogin)
        return;
    // The guard notices if the page is deleted during the local event loops below.
    QPointer<FormNumCheck> self(this);
    m_formDealing->setAccountInfo(info);
    m_formUpload->setAccountInfo(info);
    m_autoUpload->setAccountInfo(info);
    // The panel and the strip wait for account-service calls in local event loops.
    m_formAd->setAccountInfo(info);
    // A stop, a newer login or the page's deletion during that loop ends the hand-out here.
    // Children already given the map keep it.
    if (!self || tag != m_acceptedLogin)
        return;
    m_formAccountInfo->setAccountInfo(info);
    if (!self || tag != m_acceptedLogin)
        return;
    m_formFinished->setAccountInfo(info);
    m_formCharge->setAccountInfo(info);
    m_formFee->setAccountInfo(info);
    m_autoSync->setAccountInfo(info);
    m_autoHeartBeat->setAccountInfo(info);
    onLoginFinished(info);
}

void FormNumCheck::onLoginFinished(QMap<QString, QString> info)
{
    m_accountInfo = info;
    // The active checks keep a repeated login from restarting the running intervals.
    if (!m_taskTimer->isActive())
        m_taskTimer->start(5000);
    if (!m_heartBeatTimer->isActive())
        m_heartBeatTimer->start(30000);
}

void FormNumCheck::onTimeOutTask()
{
    // Every 5 seconds an upload pass and a sync pass are started.
    m_autoUpload->startPass();
    m_autoSync->startPass();
}

void FormNumCheck::onTimeOutHeartBeat()
{
    // A heartbeat still running when the next tick comes skips that tick rather than starting a
    // second run.
    if (!m_autoHeartBeat->isRunning())
        m_autoHeartBeat->start(QThread::InheritPriority);
}

void FormNumCheck::stopService()
{
    // A login result that arrives from now on belongs to a stopped service.
    m_acceptedLogin = 0;
    // The pointers start null until initVariables() sets them.
    if (m_taskTimer)
        m_taskTimer->stop();
    if (m_heartBeatTimer)
        m_heartBeatTimer->stop();
    if (m_autoSync) {
        // Each thread is aborted before it is waited for, so a call in progress is cut short
        // rather than waited out. The order is sync, upload, heartbeat, login.
        m_autoSync->abort();
        KOVDataBase::waitFor(m_autoSync);
    }
    if (m_autoUpload) {
        m_autoUpload->abort();
        KOVDataBase::waitFor(m_autoUpload);
    }
    if (m_autoHeartBeat) {
        m_autoHeartBeat->abort();
        KOVDataBase::waitFor(m_autoHeartBeat);
    }
    if (m_autoLogin) {
        m_autoLogin->abort();
        KOVDataBase::waitFor(m_autoLogin);
    }
}

void FormNumCheck::onSyncPause()
{
    // Only the sync, upload and login threads pause; the heartbeat keeps running.
    m_autoSync->setPause(true);
    m_autoUpload->setPause(true);
    m_autoLogin->setPause(true);
}

void FormNumCheck::onSyncResume()
{
    m_autoSync->setPause(false);
    m_autoUpload->setPause(false);
    m_autoLogin->setPause(false);
}
