/*
 * Checks the segment database for a newer base version and installs it, showing the progress with
 * a text line and one of four state pictures. The constructor creates the numchk::SegmentUpdate
 * worker, connects its three signals and starts the first check at once. checkSegVersion() and
 * onFinished() share m_checking, so only one run goes at a time. The worker reports through
 * onProgressUpdated(), onNewNumber() and onFinished(), and these become this dialog's signals. The
 * destructor stops the worker and waits for it before deleting it.
 */
#include "DialogUpdateSeg_p.h"
#include "ui_DialogUpdateSeg.h"

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>
#include <numchk-client/SegmentUpdate.h>
#include <shared/common/ServerMessage.h>

#include <QMovie>

DialogUpdateSeg::DialogUpdateSeg(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DialogUpdateSeg)
{
    ui->setupUi(this);
    // The versions and the update's messages carry the service's version texts.
    ServerMessage::plain({ui->labelCurrentVersion, ui->label});
    ui->labelIcon->setPixmap(QPixmap(QStringLiteral(":/upgrade.png")));
    ui->labelOk->setPixmap(QPixmap(QStringLiteral(":/upgradeok.jpg")));
    ui->labelError->setPixmap(QPixmap(QStringLiteral(":/upgradeerror.jpg")));
    ui->labelWarning->setPixmap(QPixmap(QStringLiteral(":/upgradewarning.jpg")));
    m_movie = new QMovie(QStringLiteral(":/upgrading.gif"));
    ui->labelAnimation->setMovie(m_movie);
    m_movie->start();
    ui->labelAnimation->hide();
    ui->labelOk->hide();
    ui->labelError->hide();
    ui->labelWarning->hide();

    // The worker has no Qt parent. The destructor deletes it, but only once it has stopped
    // running.
    m_update = new numchk::SegmentUpdate;
    connect(m_update, &numchk::SegmentUpdate::updateFinished, this, &DialogUpdateSeg::onFinished);
    connect(m_update, &numchk::SegmentUpdate::updateProgress, this, &DialogUpdateSeg::onProgressUpdated);
    connect(m_update, &numchk::SegmentUpdate::newNumbers, this, &DialogUpdateSeg::onNewNumber);
    checkSegVersion();
}

DialogUpdateSeg::~DialogUpdateSeg()
{
    // The worker is aborted and waited for before it is deleted, so a thread that is still running
    // is never destroyed.
    m_movie->stop();
    delete m_movie;
    m_update->abort();
    KOVDataBase::waitFor(m_update);
    delete m_update;
    delete ui;
    DebugLine::write(QStringLiteral("DialogUpdateSeg Destroyed."));
}

void DialogUpdateSeg::showVersion()
{
    ui->labelCurrentVersion->setText(QStringLiteral("号段版本：%1(共%2个号段)")
                                         .arg(KOVDataBase::getSegVersion())
                                         .arg(KOVDataBase::getSegCount()));
}

void DialogUpdateSeg::checkSegVersion()
{
    showVersion();
    // A check that is already running is left alone, and only the version line is refreshed. The
    // main window calls this on every new version found, so a second report during a run starts
    // nothing.
    if (m_checking)
        return;
    ui->label->setText(QStringLiteral("正在检测号段库是否有更新..."));
    ui->labelAnimation->show();
    ui->labelOk->hide();
    ui->labelError->hide();
    ui->labelWarning->hide();
    ui->pushButtonChkSegVersion->setEnabled(false);
    m_update->setMethod(numchk::UpdateBaseSeg);
    // The last run reported its end just before its thread ends; a start before that would
    // be ignored.
    KOVDataBase::waitFor(m_update);
    m_checking = true;
    m_update->start(QThread::InheritPriority);
}

void DialogUpdateSeg::onProgressUpdated(QString msg, int code)
{
    ui->label->setText(msg);
    ui->labelAnimation->hide();
    ui->labelOk->hide();
    ui->labelError->hide();
    ui->labelWarning->hide();
    ui->pushButtonChkSegVersion->setEnabled(false);
    // Code 0 shows the animation, 1 shows the current-version picture, -1 a warning and anything
    // below -1 an error. Any other positive code, for example 2, leaves every picture hidden. The
    // button stays disabled until onFinished().
    if (code == 0) {
        ui->labelAnimation->show();
    } else if (code == 1) {
        ui->labelOk->show();
        // segUpdated is emitted here and again at the end of the run, so listeners can receive it
        // twice for one check.
        emit segUpdated();
    } else if (code == -1) {
        ui->labelWarning->show();
    } else if (code < -1) {
        ui->labelError->show();
    }
}

void DialogUpdateSeg::onFinished()
{
    showVersion();
    ui->pushButtonChkSegVersion->setEnabled(true);
    // The flag is cleared before segUpdated is emitted, so a slot that reacts to it can already
    // start a new check.
    m_checking = false;
    emit segUpdated();
}

void DialogUpdateSeg::onNewNumber()
{
    // The main window answers this by showing the dialog and calling checkSegVersion(), which
    // returns early while this run goes on.
    emit segNewVersionFound();
}

void DialogUpdateSeg::on_pushButtonChkSegVersion_clicked()
{
    checkSegVersion();
}

void DialogUpdateSeg::on_pushButtonHide_clicked()
{
    // Only hides the dialog; a running check goes on.
    hide();
}
