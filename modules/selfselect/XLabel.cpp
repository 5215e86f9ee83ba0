/*
 * Paints a QLabel, then a red count badge over its upper left; setCount() stores the count and
 * asks for a repaint.
 */
#include "XLabel_p.h"

#include <QPainter>

XLabel::XLabel(QWidget *parent)
    : QLabel(parent)
{
}

void XLabel::setCount(int count)
{
    m_count = count;
    update();
}

void XLabel::paintEvent(QPaintEvent *event)
{
    // The label's own content is painted first so that the badge lies on top of it.
    QLabel::paintEvent(event);
    if (m_count < 1)
        return;
    QPainter painter(this);
    painter.setPen(Qt::red);
    painter.setBrush(Qt::red);
    painter.drawEllipse(QRect(10, 0, 15, 15));
    painter.setPen(Qt::white);
    QFont font(QStringLiteral("Arial"), 8, QFont::Bold, false);
    painter.setFont(font);
    // Counts above 9 show as "9+": 12 gives "9+", 7 gives "7".
    const QString text = m_count > 9 ? QStringLiteral("9+") : QString::number(m_count);
    painter.drawText(QRect(10, -2, 18, 18), Qt::AlignCenter, text);
}

void XLabel::resizeEvent(QResizeEvent *event)
{
    // The badge keeps its place; the label's own resize handling is not needed.
    QWidget::resizeEvent(event);
}
