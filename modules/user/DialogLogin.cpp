/*
 * Runs the sign-in dialog. The constructor builds the validate-code label, the loading animation
 * and the provider list, opens one account-service link for the dialog's lifetime, and fills the
 * user box from the stored login history. The login handler checks the entries, swaps the login
 * button for a cancel button and waits on the link; cancel sets a flag and aborts that call. On
 * success it builds the account map, stores the login choices and the provider, emits the map and
 * closes; every path that continues returns to idle with a new code.
 */
#include "DialogLogin.h"
#include "ui_DialogLogin.h"

#include "DialogRegister.h"
#include "UserRegistration.h"
#include "XValidateLabel.h"
#include "constants.h"

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>
#include <database/RowMapReader.h>
#include <shared/common/ModalDialog.h>
#include <shared/common/ServerMessage.h>
#include <sso-client/RespSSOLogin.h>
#include <sso-client/SsoLink.h>

#include <QDateTime>
#include <QMessageBox>
#include <QMovie>
#include <QPointer>

namespace {
const QString Title = QStringLiteral("Halvane");
const QString Prompt = QStringLiteral("提示");
} // namespace

DialogLogin::DialogLogin(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::DialogLogin)
{
    m_ui->setupUi(this);
    m_validateLabel = new XValidateLabel(this);

    // The movie has no parent and is deleted in the destructor; it runs from the start but stays
    // hidden with its label until a login is under way.
    m_movie = new QMovie(QStringLiteral(":/loading.gif"));
    m_movie->start();
    m_ui->labelProgress->setMovie(m_movie);
    m_ui->labelProgress->hide();
    m_ui->labelAppName->setText(QString());

    m_ui->frameBg->setProperty("class", "loginbg");
    m_ui->labelAppName->setProperty("class", "xxxl-white");
    m_ui->pushButtonReg->setProperty("class", "link-newcolor");
    m_ui->pushButtonForgetPassword->setProperty("class", "link-newcolor");
    m_ui->pushButtonRefresh->setProperty("class", "link-newcolor");
    m_ui->checkBoxRememberPassword->setProperty("class", "xxl-white");
    m_ui->checkBoxAutoLogin->setProperty("class", "xxl-white");
    m_validateLabel->setProperty("class", "xl-white");
    m_ui->pushButtonCancel->hide();
    m_ui->horizontalLayout_2->addWidget(m_validateLabel);

    m_ui->comboBoxCorp->insertItem(0, QStringLiteral("Tessaly第三代智能号码检测"),
                                   QString::fromLatin1(UserConstants::ProviderFirst));
    const QString corp = KOVDataBase::getDefaultNumchkCorp();
    // Index 1 does not exist: another stored provider leaves the box without an entry.
    m_ui->comboBoxCorp->setCurrentIndex(
        corp.isEmpty() || corp == QLatin1String(UserConstants::ProviderFirst) ? 0 : 1);

    // One link serves every login attempt, so cancel can abort the call that is in flight.
    m_sso = new sso::SsoLink;
    genValidateCode();
    m_canceled = false;

    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(300, 260);

    fetchLoginHistory();
}

DialogLogin::~DialogLogin()
{
    delete m_ui;
    delete m_movie;
    delete m_sso;
    // The validate label has this dialog as parent, so deleting it here removes it from the
    // children before the base destructor runs.
    delete m_validateLabel;
    DebugLine::write(QStringLiteral("KOVUser.DialogLogin Destroyed."));
}

void DialogLogin::genValidateCode()
{
    m_validateLabel->generateCode();
}

void DialogLogin::fetchLoginHistory()
{
    m_loginHistory = KOVDataBase::getDefaultLoginInfo();
    const RowMapReader history(m_loginHistory);
    // The first added entry becomes current and can run the index-changed slot, which reads
    // m_loginHistory, so the history is assigned before any item is added.
    for (int row = 0; row < history.rowCount(); ++row)
        m_ui->comboBoxUserCode->addItem(QIcon(), history.value(QStringLiteral("usercode"), row),
                                        QString());
}

bool DialogLogin::updateLocalLoginInfo(QString userCode, QString password)
{
    // Each box is stored as "1" when checked and "2" when not, and these are the same flags the
    // history slot compares against "1".
    const QString isAuto = m_ui->checkBoxAutoLogin->isChecked() ? QStringLiteral("1")
                                                                : QStringLiteral("2");
    const QString isRemember = m_ui->checkBoxRememberPassword->isChecked() ? QStringLiteral("1")
                                                                           : QStringLiteral("2");
    if (isRemember == QLatin1String("2"))
        password.clear();
    const QString time = QDateTime::currentDateTime().toString(
        QStringLiteral("yyyy-MM-dd hh:mm:ss zzz "));
    // updateLoginInfo signals success with 0. The provider is written even when the login row
    // fails, and the result is true only when both succeed.
    const bool stored = KOVDataBase::updateLoginInfo(userCode, password, isAuto, isRemember, time) == 0;
    return KOVDataBase::updateDefaultNumchkCorp(QString::fromLatin1(m_ui->comboBoxCorp->currentIndex() == 0
                                                                        ? UserConstants::ProviderFirst
                                                                        : UserConstants::ProviderSecond))
           && stored;
}

void DialogLogin::on_pushButtonLogin_clicked()
{
    const QString userCode = m_ui->comboBoxUserCode->currentText();
    const QString password = m_ui->lineEditUserPwd->text();
    if (userCode.isEmpty() || password.isEmpty()) {
        ServerMessage::critical(this, Prompt, QStringLiteral("用户名和密码不能为空!"));
        return;
    }
    if (m_ui->lineEditValidateCode->text() != m_validateLabel->text()) {
        ServerMessage::critical(this, Prompt, QStringLiteral("验证码不正确!"));
        genValidateCode();
        return;
    }

    m_ui->pushButtonLogin->hide();
    m_ui->pushButtonCancel->show();
    // The flag is reset for each attempt, so an earlier cancel cannot hide this attempt's network
    // error.
    m_canceled = false;

    const QString clientId = UserRegistration::clientId();
    m_ui->labelProgress->show();
    // Stopping first makes the animation restart from its first frame.
    m_movie->stop();
    m_movie->start();
    const QString appHash = KOVDataBase::getAppHash();

    QPointer<DialogLogin> self(this);
    const QString reply = m_sso->userLogin(userCode, password, clientId, appHash);
    // Anything can happen to the dialog while userLogin waits, so nothing is touched until the
    // guard passes.
    if (!self)
        return;

    if (reply.isEmpty()) {
        // After a cancel, the empty reply comes from the abort, so no error box is shown.
        if (!m_canceled)
            ServerMessage::critical(nullptr, Title, QStringLiteral("网络连接失败！"));
    } else {
        const sso::RespSSOLogin response(reply);
        if (response.getRtnCode() != 1) {
            ServerMessage::critical(nullptr, Title, response.getRtnMemo());
        } else {
            // The map is rebuilt on each success, so no key from an earlier account survives.
            m_accountInfo.clear();
            m_accountInfo.insert(QStringLiteral("userid"), response.getUserID());
            m_accountInfo.insert(QStringLiteral("usercode"), response.getUserCode());
            m_accountInfo.insert(QStringLiteral("ssohash"), response.getUserHash());
            m_accountInfo.insert(QStringLiteral("username"), response.getUserName());
            m_accountInfo.insert(QStringLiteral("starttime"), response.getUserStartTime());
            m_accountInfo.insert(QStringLiteral("endtime"), response.getUserEndTime());
            m_accountInfo.insert(QStringLiteral("lastloginip"), response.getUserLastLoginIP());
            m_accountInfo.insert(QStringLiteral("lastlogintime"), response.getUserLastLoginTime());
            m_accountInfo.insert(QStringLiteral("remainmoney"), response.getUserRemainMoney());
            m_accountInfo.insert(QStringLiteral("gifmoney"), response.getUserGiftMoney());
            m_accountInfo.insert(QStringLiteral("summoney"), response.getUserSumMoney());
            m_accountInfo.insert(QStringLiteral("sumgiftmoney"), response.getUserSumGiftMoney());

            if (!updateLocalLoginInfo(userCode, password)) {
                // The sign-in stands; what the user chose for the next one is not kept.
                ServerMessage::warning(this, Prompt,
                                       QStringLiteral("登录信息未能保存，本次记住密码、自动登录和检测服务商的选择下次登录时不会生效！"));
                if (!self)
                    return;
            }
            emit ssoLoginSucceed(m_accountInfo);
            // A receiver may destroy the dialog from inside the signal.
            if (!self)
                return;
            close();
        }
    }
    // The boxes above run their own event loops, so the guard is needed again before the code and
    // buttons are touched.
    if (!self)
        return;
    // Reached after a failure, after a cancel, and after a successful close, so the dialog reopens
    // idle with a fresh code.
    genValidateCode();
    showIdle();
}

void DialogLogin::showIdle()
{
    m_ui->pushButtonLogin->show();
    m_ui->labelProgress->hide();
    m_ui->pushButtonCancel->hide();
}

void DialogLogin::on_pushButtonReg_clicked()
{
    ModalDialog<DialogRegister> dialog(new DialogRegister(this));
    dialog.exec();
}

void DialogLogin::on_pushButtonForgetPassword_clicked()
{
    ServerMessage::information(nullptr, Title,
                             QStringLiteral("请联系客服(QQ:") + QLatin1String(UserConstants::SupportQQ)
                                 + QStringLiteral(")，找回密码!"));
}

void DialogLogin::on_pushButtonCancel_clicked()
{
    // The flag is set before the abort so the waiting login handler can tell a cancel from a
    // network failure when the reply comes back empty.
    m_canceled = true;
    m_sso->abort();
}

void DialogLogin::on_pushButtonRefresh_clicked()
{
    genValidateCode();
}

void DialogLogin::on_comboBoxUserCode_currentIndexChanged(const QString &text)
{
    // The first history row with the chosen code restores its remembered password and both check
    // boxes; a code not in the history leaves the fields as they are.
    const RowMapReader history(m_loginHistory);
    for (int row = 0; row < history.rowCount(); ++row) {
        if (history.value(QStringLiteral("usercode"), row) != text)
            continue;
        if (history.value(QStringLiteral("isremember"), row) == QLatin1String("1")) {
            m_ui->checkBoxRememberPassword->setChecked(true);
            m_ui->lineEditUserPwd->setText(history.value(QStringLiteral("password"), row));
        } else {
            m_ui->checkBoxRememberPassword->setChecked(false);
            m_ui->lineEditUserPwd->clear();
        }
        m_ui->checkBoxAutoLogin->setChecked(history.value(QStringLiteral("isauto"), row)
                                            == QLatin1String("1"));
        return;
    }
}

void DialogLogin::on_checkBoxAutoLogin_clicked()
{
    // Checking auto login also checks remember password, and unchecking remember clears auto
    // login, so the user's clicks never leave auto on without remember.
    if (m_ui->checkBoxAutoLogin->isChecked())
        m_ui->checkBoxRememberPassword->setChecked(true);
}

void DialogLogin::on_checkBoxRememberPassword_clicked()
{
    if (!m_ui->checkBoxRememberPassword->isChecked())
        m_ui->checkBoxAutoLogin->setChecked(false);
}
