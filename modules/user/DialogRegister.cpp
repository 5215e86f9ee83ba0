/*
 * Runs the registration dialog. The constructor sets the validators, the marker styles and a
 * captcha label, and installs an event filter so each line edit is checked when it loses the
 * focus. Each check paints its field with the right or wrong background through mark(). The
 * register button disables itself and calls reg(), which reruns every check, sends the account
 * through UserRegistration and shows the outcome, then either closes the dialog or draws a new
 * captcha. Pointer guards after each waiting call stop work on a dialog destroyed in the meantime.
 */
#include "DialogRegister.h"
#include "ui_DialogRegister.h"

#include "UserRegistration.h"
#include "XValidateLabel.h"
#include "constants.h"

#include <QEvent>
#include <QMovie>
#include <QPointer>
#include <QRegExp>
#include <QRegExpValidator>

DialogRegister::DialogRegister(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::DialogRegister)
{
    m_ui->setupUi(this);

    // The movie has no parent, so the destructor deletes it. It runs from the start, but the
    // progress label stays hidden until reg() sends.
    m_movie = new QMovie(QStringLiteral(":/loading.gif"));
    m_movie->start();
    m_ui->labelProgress->setMovie(m_movie);
    m_ui->labelProgress->hide();
    m_ui->labelTitle->setText(QString());

    // Sets a "class" dynamic property, which style sheet attribute selectors can match.
    m_ui->widget->setProperty("class", "regbg");
    m_ui->labelTitle->setProperty("class", "xxxl-white");
    m_ui->labelUserIDTip->setProperty("class", "txt-newcolor");
    m_ui->labelPass2Tip->setProperty("class", "txt-newcolor");
    m_ui->labelPassTip->setProperty("class", "txt-newcolor");
    m_ui->labelMailTip->setProperty("class", "txt-newcolor");
    m_ui->labelQQTip->setProperty("class", "txt-newcolor");

    const auto validator = [this](const QString &pattern) {
        return new QRegExpValidator(QRegExp(pattern), this);
    };
    // Acceptable input needs a full match of 6 to 20 characters, the first a letter or underscore.
    // So "a12345" passes, while "1abcde" and "ab12" do not.
    m_ui->lineEditUserID->setValidator(validator(QStringLiteral("[a-zA-Z_]{1}[a-zA-Z0-9_]{5,19}")));
    // Any 7 to 12 characters; the validator also refuses typing past 12.
    m_ui->lineEditUserPwd->setValidator(validator(QStringLiteral(".{7,12}")));
    m_ui->lineEditQQ->setValidator(validator(QStringLiteral("\\d{5,15}")));
    m_ui->lineEditValidateCode->setValidator(validator(QStringLiteral("\\d{4}")));
    m_ui->lineEditEmail->setValidator(
        validator(QStringLiteral("[\\.a-zA-Z0-9_]+\\@[a-zA-Z0-9_]+(\\.[a-zA-Z0-9]+)+")));
    // Both styles put an icon at the right edge of the field, and mark() swaps between them.
    m_rightStyle = QStringLiteral(
        "background:url(:/right.png) no-repeat;background-position:center right;");
    m_wrongStyle = QStringLiteral(
        "background:url(:/wrong.png) no-repeat;background-position:center right;");

    m_validateLabel = new XValidateLabel(this);
    m_validateLabel->setProperty("class", "xl-white");
    m_ui->widgetValidateCode->layout()->addWidget(m_validateLabel);
    m_ui->pushButtonRefresh->setProperty("class", "link-newcolor");

    // Needs m_validateLabel, which exists only from the line that creates it onward.
    genValidateCode();
    // Clears the flag so the title bar shows no help button.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // Line edits have no focus-loss signal: the checks run from their focus-out events.
    for (QLineEdit *field : {m_ui->lineEditUserID, m_ui->lineEditUserPwd, m_ui->lineEditUserPwd2,
                             m_ui->lineEditQQ, m_ui->lineEditEmail, m_ui->lineEditValidateCode})
        field->installEventFilter(this);
}

DialogRegister::~DialogRegister()
{
    delete m_validateLabel;
    delete m_ui;
    delete m_movie;
}

// Sends focus-out events from the six watched fields to their checks. The event then goes on to
// the base class filter and is not consumed here, so the field handles it as usual.
bool DialogRegister::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == m_ui->lineEditUserID)
            on_lineEditUserID_lostFocus();
        else if (watched == m_ui->lineEditUserPwd)
            on_lineEditUserPwd_lostFocus();
        else if (watched == m_ui->lineEditUserPwd2)
            on_lineEditUserPwd2_lostFocus();
        else if (watched == m_ui->lineEditQQ)
            on_lineEditQQ_lostFocus();
        else if (watched == m_ui->lineEditEmail)
            on_lineEditEmail_lostFocus();
        else if (watched == m_ui->lineEditValidateCode)
            on_lineEditValidateCode_lostFocus();
    }
    return QDialog::eventFilter(watched, event);
}

void DialogRegister::genValidateCode()
{
    m_validateLabel->generateCode();
}

void DialogRegister::mark(QLineEdit *field, bool right)
{
    field->setStyleSheet(right ? m_rightStyle : m_wrongStyle);
}

// Refuses IDs that contain "admin" or "test" in any case, such as "MyTester" or "ADMIN_1", even
// when the validator accepts them.
bool DialogRegister::userCodeAllowed() const
{
    const QString code = m_ui->lineEditUserID->text();
    return !code.contains(QLatin1String("admin"), Qt::CaseInsensitive)
        && !code.contains(QLatin1String("test"), Qt::CaseInsensitive);
}

void DialogRegister::on_lineEditUserID_lostFocus()
{
    mark(m_ui->lineEditUserID, m_ui->lineEditUserID->hasAcceptableInput() && userCodeAllowed());
}

void DialogRegister::on_lineEditUserPwd_lostFocus()
{
    mark(m_ui->lineEditUserPwd, m_ui->lineEditUserPwd->hasAcceptableInput());
}

// The confirmation passes only when it equals the first password and that password is acceptable
// itself. Two equal 5-character entries are therefore still marked wrong.
void DialogRegister::on_lineEditUserPwd2_lostFocus()
{
    mark(m_ui->lineEditUserPwd2, m_ui->lineEditUserPwd2->text() == m_ui->lineEditUserPwd->text()
                                     && m_ui->lineEditUserPwd->hasAcceptableInput());
}

void DialogRegister::on_lineEditQQ_lostFocus()
{
    mark(m_ui->lineEditQQ, m_ui->lineEditQQ->hasAcceptableInput());
}

void DialogRegister::on_lineEditEmail_lostFocus()
{
    mark(m_ui->lineEditEmail, m_ui->lineEditEmail->hasAcceptableInput());
}

void DialogRegister::on_lineEditValidateCode_lostFocus()
{
    // Compares with the text the captcha label shows; the validator limits the field to 4 digits.
    mark(m_ui->lineEditValidateCode, m_ui->lineEditValidateCode->text() == m_validateLabel->text());
}

// Every change overwrites the e-mail field: "12345" gives "12345@" followed by
// UserConstants::QQMailDomain. Any address typed before is lost.
void DialogRegister::on_lineEditQQ_textChanged(const QString &text)
{
    m_ui->lineEditEmail->setText(text + QLatin1Char('@') + QLatin1String(UserConstants::QQMailDomain));
}

void DialogRegister::on_pushButtonRefresh_clicked()
{
    genValidateCode();
}

// The button stays disabled and the cursor busy while reg() waits. If the dialog is destroyed in
// that time, nothing here touches it again.
void DialogRegister::on_pushButtonRegister_clicked()
{
    QPointer<DialogRegister> self(this);
    m_ui->pushButtonRegister->setEnabled(false);
    setCursor(Qt::WaitCursor);
    reg();
    if (!self)
        return;
    setCursor(Qt::ArrowCursor);
    m_ui->pushButtonRegister->setEnabled(true);
}

void DialogRegister::reg()
{
    // Runs every check first so that each field gets its mark, even fields the user never visited.
    on_lineEditUserID_lostFocus();
    on_lineEditUserPwd_lostFocus();
    on_lineEditUserPwd2_lostFocus();
    on_lineEditQQ_lostFocus();
    on_lineEditEmail_lostFocus();
    on_lineEditValidateCode_lostFocus();

    // Repeats the conditions of the checks to decide, since mark() only paints and returns
    // nothing.
    if (!m_ui->lineEditUserID->hasAcceptableInput() || !m_ui->lineEditUserPwd->hasAcceptableInput()
        || !m_ui->lineEditEmail->hasAcceptableInput() || !m_ui->lineEditQQ->hasAcceptableInput()
        || m_ui->lineEditUserPwd2->text() != m_ui->lineEditUserPwd->text()
        || m_ui->lineEditValidateCode->text() != m_validateLabel->text())
        return;
    if (!userCodeAllowed())
        return;

    UserRegistration::Details details;
    details.qq = m_ui->lineEditQQ->text();
    details.email = m_ui->lineEditEmail->text();

    // Restarting the movie shows the animation from its first frame each time.
    m_ui->labelProgress->show();
    m_movie->stop();
    m_movie->start();

    QPointer<DialogRegister> self(this);
    // send() waits, so the dialog may be gone by the time it returns. The guard is checked here
    // and again after showOutcome().
    const QString reply = UserRegistration::send(m_ui->lineEditUserID->text(),
                                                 m_ui->lineEditUserPwd->text(), details);
    if (!self)
        return;
    m_ui->labelProgress->hide();
    const bool registered = UserRegistration::showOutcome(reply);
    if (!self)
        return;
    if (registered) {
        close();
        return;
    }
    // A failed registration needs a new captcha before the next attempt.
    genValidateCode();
}
