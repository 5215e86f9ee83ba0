/*
 * Wraps one QProgressBar in a layout without margins and maps a state and a percent to the bar's
 * value, text and style class.
 */
#include "XProgressBar.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QVariant>

XProgressBar::XProgressBar(QWidget *parent, CheckLook checkLook)
    : QWidget(parent)
    , m_layout(new QHBoxLayout)
    , m_bar(new QProgressBar)
    , m_checkLook(checkLook)
{
    m_layout->addWidget(m_bar, 0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_bar->setFixedHeight(15);
    m_bar->setTextVisible(true);
    setLayout(m_layout);
}

XProgressBar::~XProgressBar() = default; // the bar and the layout are children

void XProgressBar::setProgress(int state, int percent)
{
    // With the busy look, a range of 0 to 0 makes QProgressBar show a busy indicator, and the
    // return leaves the value and format as they were.
    if (m_checkLook == CheckLook::Busy && state >= 3) {
        // The service checks the file now.
        m_bar->setRange(0, 0);
        m_bar->setProperty("class", QStringLiteral("check"));
        return;
    }
    m_bar->setValue(percent);
    const QString number = QString::number(percent);
    QString format;
    QString styleClass;
    switch (static_cast<unsigned>(state)) {
    case 0:
    case 1:
    case 2:
        // For example, percent 42 in state 1 reads "上传：42%".
        format = QStringLiteral("上传：%1%").arg(number);
        styleClass = QStringLiteral("upload");
        break;
    case 3:
        format = QStringLiteral("检测：%1%").arg(number);
        styleClass = QStringLiteral("check");
        break;
    default:
        format = number + QLatin1Char('%');
        styleClass = QStringLiteral("normal");
        break;
    }
    m_bar->setFormat(format);
    m_bar->setProperty("class", styleClass);
}
