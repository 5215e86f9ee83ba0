/*
 * A row's progress cell is a thin QProgressBar in a margin-free layout. setProgress maps the
 * upload state to the bar's value, its text and a "class" property that style sheets can select
 * on.
 */
#include "XProgressBar.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QVariant>

XProgressBar::XProgressBar(QWidget *parent)
    : QWidget(parent)
    , m_bar(new QProgressBar)
    , m_layout(new QHBoxLayout)
{
    m_layout->addWidget(m_bar);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_bar->setFixedHeight(15);
    m_bar->setTextVisible(true);
    setLayout(m_layout);
}

XProgressBar::~XProgressBar()
{
    delete m_bar;
    delete m_layout;
}

void XProgressBar::setProgress(int state, int percent)
{
    QString styleClass;
    // For example, state 1 with percent 40 sets the value to 40 and the text to "上传：40%", with the
    // class "upload".
    if (state >= 0 && state <= 2) {
        m_bar->setValue(percent);
        m_bar->setFormat(QStringLiteral("上传：%1%").arg(percent));
        styleClass = QStringLiteral("upload");
    } else if (state >= 3) {
        // The service checks the file now: a busy bar.
        m_bar->setRange(0, 0);
        styleClass = QStringLiteral("check");
    } else {
        m_bar->setValue(percent);
        m_bar->setFormat(QStringLiteral("%1%").arg(percent));
        styleClass = QStringLiteral("normal");
    }
    m_bar->setProperty("class", styleClass);
}
