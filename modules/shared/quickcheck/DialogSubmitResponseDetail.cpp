#include "DialogSubmitResponseDetail.h"
#include "ui_DialogSubmitResponseDetail.h"

#include <shared/common/ServerMessage.h>

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QPushButton>

namespace quickcheck {

namespace {

// The first runs of ASCII digits of text, at most limit of them, in one pass.
QStringList digitRuns(const QString &text, int limit)
{
    const auto isDigit = [](QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; };
    QStringList runs;
    for (int i = 0; i < text.size() && runs.size() < limit;) {
        if (!isDigit(text.at(i))) {
            ++i;
            continue;
        }
        const int begin = i;
        while (i < text.size() && isDigit(text.at(i)))
            ++i;
        runs.append(text.mid(begin, i - begin));
    }
    return runs;
}

} // namespace

DialogSubmitResponseDetail::DialogSubmitResponseDetail(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DialogSubmitResponseDetail)
{
    ui->setupUi(this);
    // What the upload's reply said, piece by piece.
    ServerMessage::plain({ui->labelDate, ui->labelTime, ui->labelTotalValid, ui->labelTotalInvalid, ui->labelBlack,
                          ui->labelResult});
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("复制"));
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("关闭"));
    // "复制" leaves the dialog open.
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &DialogSubmitResponseDetail::onCopy);
}

DialogSubmitResponseDetail::~DialogSubmitResponseDetail()
{
    delete ui;
}

void DialogSubmitResponseDetail::setThirdCountCaption(const QString &caption)
{
    ui->label_11->setText(caption);
}

void DialogSubmitResponseDetail::setResponse(QString text)
{
    const QString lineEnd = QStringLiteral("\r\n");
    text.replace(QStringLiteral("\\r\\n"), lineEnd);
    const QStringList lines = text.split(lineEnd);
    const QString first = lines.value(0);

    const QString rest = first.mid(22);
    const int bracket = rest.indexOf(QLatin1Char('['));
    const QString result = bracket < 0 ? rest : rest.left(bracket);

    // The counts are the three runs of ASCII digits of the line; with any other number of runs
    // only the first counts.
    const QStringList runs = digitRuns(lines.size() >= 2 ? lines.at(1) : rest, 4);
    const QString zero = QStringLiteral("0");
    const bool three = runs.size() == 3;
    // Without any digit run the valid count reads 0 as well.
    const QString valid = runs.value(0, zero);

    QString filtered;
    for (int i = 2; i < lines.size(); ++i)
        filtered += lines.at(i) + lineEnd;

    ui->labelDate->setText(first.mid(1, 10));
    ui->labelTime->setText(first.mid(12, 8));
    ui->labelTotalValid->setText(valid);
    ui->labelTotalInvalid->setText(three ? runs.at(1) : zero);
    ui->labelBlack->setText(three ? runs.at(2) : zero);
    ui->labelResult->setText(result);
    ui->textBrowser->setPlainText(filtered);
}

void DialogSubmitResponseDetail::onCopy()
{
    QApplication::clipboard()->setText(ui->textBrowser->toPlainText(), QClipboard::Clipboard);
    ServerMessage::information(this, QStringLiteral("完成"), QStringLiteral("无效号码已经复制到剪贴板！"),
                             QMessageBox::Ok);
}

} // namespace quickcheck
