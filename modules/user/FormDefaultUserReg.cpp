/*
 * Runs the new-user page. Each field's textChanged slot checks the field and sets the tip label
 * beside it: normal when the field is good, red with a message when it is not. The register button
 * reruns those checks, compares the typed code with the locally generated one, sends the details
 * through UserRegistration and shows the outcome. After every completed send the page re-enables
 * its button and draws a new code. It emits closeRegDialog only when registration succeeded, and a
 * pointer guard stops work on a page destroyed while waiting.
 */
#include "FormDefaultUserReg.h"
#include "ui_FormDefaultUserReg.h"

#include "UserRegistration.h"
#include "ValidateCode.h"
#include "constants.h"

#include <base/DebugLine.h>

#include <QPointer>
#include <QRegExp>
#include <QRegExpValidator>

namespace {
// Sentinel that the register button passes to the QQ check; it has letters, so it never equals an
// acceptable digits-only QQ text.
const QString FromClick = QStringLiteral("fromclick");
} // namespace

FormDefaultUserReg::FormDefaultUserReg(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::FormDefaultUserReg)
{
    m_ui->setupUi(this);
    // Fills labelCode, whose text the typed code is later compared against.
    genValidateCode();

    const auto validator = [this](const QString &pattern) {
        return new QRegExpValidator(QRegExp(pattern, Qt::CaseSensitive, QRegExp::RegExp), this);
    };
    // A full match is needed: 4 to 16 letters, digits or underscores. So "abc" fails and "user_01"
    // passes.
    m_ui->lineEditUserID->setValidator(validator(QStringLiteral("[a-zA-Z0-9_]{4,16}")));
    m_ui->lineEditUserPwd->setValidator(validator(QStringLiteral(".{6,12}")));
    // 1 to 10 digits, so an empty QQ field is not acceptable and registration needs one.
    m_ui->lineEditQQ->setValidator(validator(QStringLiteral("\\d{1,10}")));
    // No dot is allowed before the "@", so an address with a dot in its local part is refused
    // here.
    m_ui->lineEditEmail->setValidator(
        validator(QStringLiteral("[a-zA-Z0-9_]+\\@[a-zA-Z0-9_]+(\\.[a-zA-Z0-9]+)+")));
    m_ui->lineEditValidateCode->setValidator(validator(QStringLiteral("\\d{4}")));

    // The optional section and its toggle start hidden; on_pushButtonMore_clicked switches them by
    // the button's "+" or "-" text.
    m_ui->pushButtonMore->hide();
    m_ui->widgetOpitonal->hide();

    m_errorStyle = QStringLiteral("QLabel{color:red;                    padding:5px 0px 5px 20px;"
                                  "                    background-position:left center;"
                                  "                    background-image:url(:/tip.png);"
                                  "                    background-repeat:no-repeat}");
    m_normalStyle = QStringLiteral("QLabel{padding:5px 0px 5px 20px;}");
    for (QLabel *tip : {m_ui->labelUserIDTip, m_ui->labelPassTip, m_ui->labelPass2Tip,
                        m_ui->labelMailTip, m_ui->labelQQTip, m_ui->labelCodeTip})
        tip->setStyleSheet(m_normalStyle);
}

FormDefaultUserReg::~FormDefaultUserReg()
{
    delete m_ui;
    DebugLine::write(QStringLiteral("KOVUser.FormDefaultUserReg Destroyed."));
}

void FormDefaultUserReg::genValidateCode()
{
    m_ui->labelCode->setText(ValidateCode::generate());
}

void FormDefaultUserReg::setTip(QLabel *tip, bool good, const QString &message)
{
    if (good) {
        // A good field shows a single space in the normal style, and message is ignored.
        tip->setText(QStringLiteral(" "));
        tip->setStyleSheet(m_normalStyle);
    } else {
        tip->setText(message);
        tip->setStyleSheet(m_errorStyle);
    }
}

void FormDefaultUserReg::on_lineEditUserID_textChanged(const QString &)
{
    setTip(m_ui->labelUserIDTip, m_ui->lineEditUserID->hasAcceptableInput(),
           QStringLiteral("要包含4-16个字符"));
}

void FormDefaultUserReg::on_lineEditUserPwd_textChanged(const QString &)
{
    setTip(m_ui->labelPassTip, m_ui->lineEditUserPwd->hasAcceptableInput(),
           QStringLiteral("密码长度6-12位"));
}

void FormDefaultUserReg::on_lineEditUserPwd2_textChanged(const QString &)
{
    // Only equality is checked here; the length of the first password has its own tip.
    setTip(m_ui->labelPass2Tip, m_ui->lineEditUserPwd2->text() == m_ui->lineEditUserPwd->text(),
           QStringLiteral("两次密码不一致"));
}

void FormDefaultUserReg::on_lineEditEmail_textChanged(const QString &)
{
    setTip(m_ui->labelMailTip, m_ui->lineEditEmail->hasAcceptableInput(),
           QStringLiteral("邮件格式不正确"));
}

void FormDefaultUserReg::on_lineEditQQ_textChanged(const QString &text)
{
    // Reads the field itself, not text, so the result is right even when text is the sentinel.
    const bool good = m_ui->lineEditQQ->hasAcceptableInput();
    setTip(m_ui->labelQQTip, good, QStringLiteral("无效的QQ号码"));
    // A good QQ such as "12345" replaces the e-mail with "12345@" plus
    // UserConstants::QQMailDomain. An invalid QQ leaves the e-mail alone.
    if (good && text != FromClick)
        m_ui->lineEditEmail->setText(m_ui->lineEditQQ->text() + QLatin1Char('@')
                                     + QLatin1String(UserConstants::QQMailDomain));
}

void FormDefaultUserReg::on_lineEditValidateCode_textChanged(const QString &)
{
    // Typing in the code field clears any code error; the code itself is compared only on
    // register.
    setTip(m_ui->labelCodeTip, true);
}

void FormDefaultUserReg::on_pushButtonMore_clicked()
{
    if (m_ui->pushButtonMore->text() == QLatin1String("+")) {
        m_ui->widgetOpitonal->show();
        m_ui->pushButtonMore->setText(QStringLiteral("-"));
    } else {
        m_ui->widgetOpitonal->hide();
        m_ui->pushButtonMore->setText(QStringLiteral("+"));
    }
}

void FormDefaultUserReg::on_pushButtonRegister_clicked()
{
    // Refreshes every tip so untouched fields show their errors too. The QQ check gets the
    // sentinel, so an e-mail the user edited is kept.
    on_lineEditUserID_textChanged(m_ui->lineEditUserID->text());
    on_lineEditUserPwd2_textChanged(m_ui->lineEditUserPwd2->text());
    on_lineEditEmail_textChanged(m_ui->lineEditEmail->text());
    on_lineEditQQ_textChanged(FromClick);
    on_lineEditUserPwd_textChanged(m_ui->lineEditUserPwd->text());

    // The same conditions the tips use; the code is checked only once these hold.
    if (!m_ui->lineEditUserID->hasAcceptableInput() || !m_ui->lineEditUserPwd->hasAcceptableInput()
        || !m_ui->lineEditEmail->hasAcceptableInput() || !m_ui->lineEditQQ->hasAcceptableInput()
        || m_ui->lineEditUserPwd2->text() != m_ui->lineEditUserPwd->text())
        return;

    if (m_ui->lineEditValidateCode->text() != m_ui->labelCode->text()) {
        setTip(m_ui->labelCodeTip, false, QStringLiteral("验证码不正确"));
        // A wrong code is replaced, so the next attempt must read the new one.
        genValidateCode();
        return;
    }
    setTip(m_ui->labelCodeTip, true);
    // Stays disabled while send() waits, so a second click cannot start another registration.
    m_ui->pushButtonRegister->setEnabled(false);

    UserRegistration::Details details;
    details.name = m_ui->lineEditUserName->text();
    details.company = m_ui->lineEditCorpName->text();
    details.qq = m_ui->lineEditQQ->text();
    details.wangWang = m_ui->lineEditWW->text();
    details.email = m_ui->lineEditEmail->text();
    details.phone = m_ui->lineEditPhone->text();
    details.city = m_ui->lineEditCity->text();
    QPointer<FormDefaultUserReg> self(this);
    const QString reply = UserRegistration::send(m_ui->lineEditUserID->text(),
                                                 m_ui->lineEditUserPwd->text(), details);
    // The page may be destroyed while send() or showOutcome() waits; if so, nothing else touches
    // it.
    if (!self)
        return;
    const bool registered = UserRegistration::showOutcome(reply);
    if (!self)
        return;

    // A new code and an enabled button follow every completed send, whether it succeeded or not.
    genValidateCode();
    m_ui->pushButtonRegister->setEnabled(true);
    if (registered)
        emit closeRegDialog();
}
