/*
 * Loads a chosen text file into an editable preview and can strip the first digit of each line; OK
 * and Cancel only close the dialog, so what happens with the preview is left to the caller.
 */
#include "DialogPreFile_p.h"
#include "ui_DialogPreFile.h"

#include "TextFileChooser_p.h"

#include <base/DebugLine.h>
#include <shared/common/EnterKey.h>

#include <QElapsedTimer>
#include <QFile>
#include <QRegExp>
#include <QTextStream>

namespace {

// The preview keeps this many lines at most.
constexpr int kMaxPreviewLines = 100000;

} // namespace

DialogPreFile::DialogPreFile(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::DialogPreFile)
{
    m_ui->setupUi(this);
    // No button is auto-default, so that Enter in the path field presses none.
    EnterKey::pressesButtons(this);
}

DialogPreFile::~DialogPreFile()
{
    delete m_ui;
}

QString DialogPreFile::getOpenFileName()
{
    return TextFileChooser::openFileName(this);
}

void DialogPreFile::on_pushButtonLoadFile_clicked()
{
    const QString path = getOpenFileName();
    // An empty path means the chooser was cancelled; a file that cannot be opened is ignored,
    // leaving the preview and path field as they were.
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Users' number files come from Windows machines.
    QTextStream stream(&file);
    stream.setCodec("GBK");
    m_ui->plainTextEdit->setPlainText(stream.readAll());
    m_ui->lineEdit->setText(path);
}

void DialogPreFile::on_pushButtonReplace1_clicked()
{
    const QStringList lines = m_ui->plainTextEdit->toPlainText().split(QLatin1Char('\n'));
    // Matches one digit at the line's start only: "138" becomes "38", while "a1" stays as it is.
    const QRegExp leadingDigit(QStringLiteral("^[\\d]{1}"), Qt::CaseSensitive);
    QElapsedTimer timer;
    timer.start();
    QString result;
    // Lines past the limit are dropped from the preview.
    const int count = qMin(lines.size(), kMaxPreviewLines);
    for (int i = 0; i < count; ++i) {
        QString line = lines.at(i);
        result += line.remove(leadingDigit) + QLatin1Char('\n');
    }
    // Logs the milliseconds spent building the text, then those spent refilling the editor.
    DebugLine::write(QString::number(timer.elapsed()));
    timer.restart();
    m_ui->plainTextEdit->setPlainText(result);
    DebugLine::write(QString::number(timer.elapsed()));
}

void DialogPreFile::on_pushButtonOK_clicked()
{
    accept();
}

void DialogPreFile::on_pushButtonCancel_clicked()
{
    reject();
}
