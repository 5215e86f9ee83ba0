/*
 * Builds the recommendation page, which has today's list, the chosen-segment list and its count,
 * and starts or stops the sync thread on each account change. Segments picked in FormTodayRec are
 * appended through onSegsSelected, with duplicates and more than kMaxChosen refused. Submitting
 * writes the list to a new local-code-page file, queues it with KOVDataBase::addFileUpload and
 * clears the list only when queuing succeeds.
 */
#include "FormRec.h"
#include "ui_FormRec.h"

#include "AutoSyncData.h"
#include "FormTodayRec.h"

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>
#include <database/TempFolder.h>
#include <page/Account.h>
#include <shared/common/AccountState.h>
#include <shared/common/TabChain.h>
#include <shared/common/ServerMessage.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringListModel>
#include <QTextCodec>

namespace {

// The most segments the chosen list may hold, matching the "50" in the error text.
constexpr int kMaxChosen = 50;

} // namespace

FormRec::FormRec(QWidget *parent)
    : ServicePage(parent)
    , ui(new Ui::FormRec)
{
    DebugLine::write(QStringLiteral("FormRec Creating..."));
    // setupUi runs first because initUI adds m_today to a layout that setupUi creates.
    ui->setupUi(this);
    initVariables();
    initUI();
    DebugLine::write(QStringLiteral("FormRec Created!"));
}

FormRec::~FormRec()
{
    // The thread is ended before the page goes: its download is aborted and waited for.
    m_syncThread->stopSync();
    KOVDataBase::waitFor(m_syncThread);
    delete m_syncThread;
    delete m_today;
    delete m_chosen;
    delete ui;
    DebugLine::write(QStringLiteral("FormRec Destroyed."));
}

void FormRec::initVariables()
{
    m_today = new FormTodayRec;
    m_syncThread = new AutoSyncData;
    m_chosen = new QStringListModel;
    m_accountState = SignedOut;
    // dataSync is emitted from the pass thread, and the queued connection runs onDataUpdated in
    // the graphical thread.
    connect(m_syncThread, &AutoSyncData::dataSync, m_today, &FormTodayRec::onDataUpdated, Qt::QueuedConnection);
    connect(m_today, &FormTodayRec::segSelected, this, &FormRec::onSegsSelected);
}

void FormRec::initUI()
{
    ui->verticalLayoutToday->addWidget(m_today);
    // Today's recommendations in the tab come before the chosen segments below it.
    TabChain::link({m_today, ui->groupBox});
    ui->listView->setModel(m_chosen);
    showCount();
}

void FormRec::showCount()
{
    ui->labelSegCount->setText(QStringLiteral("共%1个号段").arg(m_chosen->rowCount()));
}

void FormRec::setAccountInfo(QMap<QString, QString> info)
{
    m_accountInfo = info;
    // Both receivers get the map before startPass, so the pass reads the new account.
    m_today->setAccountInfo(info);
    m_syncThread->setAccountInfo(info);
    const Account account = Account::fromMap(info);
    m_userCode = account.userCode();
    if (account.isSignedOn()) {
        m_accountState = Usable;
        // Every signed-on map starts a pass. The thread itself limits itself to one download per
        // map.
        m_syncThread->startPass();
    } else {
        m_accountState = SignedOut;
        // A sign-out ends any running pass, download included. The state becomes SignedOut, which
        // chkAccountState then refuses.
        m_syncThread->stopSync();
    }
}

void FormRec::onSegsSelected(QStringList segs)
{
    // The list is edited as a copy, so a refused batch leaves m_chosen and the count untouched.
    QStringList chosen = m_chosen->stringList();
    for (const QString &seg : qAsConst(chosen)) {
        // A single segment that is already chosen refuses the whole batch. Segments are compared
        // only against the current list.
        if (segs.contains(seg)) {
            ServerMessage::critical(this, QStringLiteral("错误"), QStringLiteral("号段已经存在"), QMessageBox::Ok);
            return;
        }
    }
    chosen += segs;
    // For example, 48 chosen plus 3 new gives 51, so the batch is refused, while 47 plus 3 gives
    // 50 and is accepted.
    if (chosen.size() > kMaxChosen) {
        ServerMessage::critical(this, QStringLiteral("错误"), QStringLiteral("您最多能选择50个号段"), QMessageBox::Ok);
        return;
    }
    m_chosen->setStringList(chosen);
    showCount();
}

void FormRec::on_pushButtonClear_clicked()
{
    m_chosen->setStringList({});
    showCount();
}

bool FormRec::chkAccountState(AccountLoginState state)
{
    return AccountState::admit(state, this);
}

void FormRec::on_pushButton_clicked()
{
    if (!chkAccountState(m_accountState))
        return;
    const QStringList segs = m_chosen->stringList();
    if (segs.isEmpty()) {
        ServerMessage::critical(this, QStringLiteral("提示"), QStringLiteral("号段不能为空"), QMessageBox::Ok);
        return;
    }
    // A file that cannot be written whole queues nothing, silently; the list stays.
    const QString path = writeSegmentFile(segs);
    if (path.isEmpty())
        return;
    // QString(QLatin1String("")) is empty but not null, so the queued row carries the '' client id
    // that quick-check rows use. Any return value other than 0 counts as a failure.
    if (KOVDataBase::addFileUpload(QStringLiteral("shkj"), QString(QLatin1String("")), m_userCode,
                                   QFileInfo(path).fileName(), path, QStringLiteral("2"), QStringLiteral("1"),
                                   QStringLiteral("一键提交"))
        != 0) {
        // Nothing queued: the list stays for another try.
        QFile::remove(path);
        ServerMessage::critical(this, QStringLiteral("提示"), QStringLiteral("提交失败，请稍后重试！"), QMessageBox::Ok);
        return;
    }
    // The list is cleared only after the file is queued.
    on_pushButtonClear_clicked();
    ServerMessage::information(this, QStringLiteral("提示"), QStringLiteral("提交成功！"), QMessageBox::Ok);
}

QString FormRec::writeSegmentFile(const QStringList &segs) const
{
    const QString temp = TempFolder::path();
    if (temp.isEmpty())
        return QString();
    const QString folder = temp + QStringLiteral("/KOVTempFile/");
    if (!QDir().mkpath(folder))
        return QString();
    // A file already queued is never replaced: a second one within the same second gets
    // a name of its own.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    QString path = folder + stamp + QStringLiteral(".txt");
    // For example, when "<stamp>.txt" exists, "<stamp>_2.txt" is tried, then "<stamp>_3.txt", and
    // so on.
    for (int i = 2; QFileInfo::exists(path); ++i)
        path = folder + QStringLiteral("%1_%2.txt").arg(stamp).arg(i);

    QByteArray bytes;
    for (const QString &seg : segs)
        bytes += QTextCodec::codecForLocale()->fromUnicode(seg + QStringLiteral("\r\n"));
    QFile file(path);
    // NewOnly makes the open fail when a file appeared at the path after the check, so no existing
    // file is overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return QString();
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.close();
        // A partial file is removed, so nothing half-written stays in "KOVTempFile".
        QFile::remove(path);
        return QString();
    }
    return path;
}
