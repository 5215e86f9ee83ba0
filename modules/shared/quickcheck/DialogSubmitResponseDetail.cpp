#include "DialogSubmitResponseDetail.h"
#include "ui_DialogSubmitResponseDetail.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

DialogSubmitResponseDetail::DialogSubmitResponseDetail(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DialogSubmitResponseDetail)
{
    ui->setupUi(this);
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("复制"));
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("关闭"));
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &DialogSubmitResponseDetail::onCopy);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

DialogSubmitResponseDetail::~DialogSubmitResponseDetail()
{
    delete ui;
}

void DialogSubmitResponseDetail::setResponse(QString text)
{
    const QString lineBreak = QStringLiteral("\r\n");
    text.replace(QStringLiteral("\\r\\n"), lineBreak);
    const QStringList lines = text.split(lineBreak);
    const QString first = lines.value(0);
    const QString tail = first.mid(22);
    QString result = tail;
    const int bracket = result.indexOf(QLatin1Char('['));
    if (bracket >= 0)
        result.truncate(bracket);

    QStringList runs;
    auto match = QRegularExpression(QStringLiteral("\\d+")).globalMatch(lines.size() >= 2 ? lines.at(1) : tail);
    while (match.hasNext())
        runs << match.next().captured(0);
    QString valid = runs.value(0);
    QString invalid = QStringLiteral("0");
    QString limited = QStringLiteral("0");
    if (runs.size() == 3) {
        invalid = runs.at(1);
        limited = runs.at(2);
    }

    QString filtered;
    for (int i = 2; i < lines.size(); ++i)
        filtered += lines.at(i) + lineBreak;

    ui->labelDate->setText(first.mid(1, 10));
    ui->labelTime->setText(first.mid(12, 8));
    ui->labelTotalValid->setText(valid);
    ui->labelTotalInvalid->setText(invalid);
    ui->labelBlack->setText(limited);
    ui->labelResult->setText(result);
    ui->textBrowser->setPlainText(filtered);
}

void DialogSubmitResponseDetail::onCopy()
{
    QApplication::clipboard()->setText(ui->textBrowser->toPlainText(), QClipboard::Clipboard);
    QMessageBox::information(this, QStringLiteral("完成"), QStringLiteral("无效号码已经复制到剪贴板！"),
                             QMessageBox::Ok);
}
