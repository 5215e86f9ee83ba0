/*
 * Emits clicked() when the left button is released over the label; other releases are dropped.
 */
#include "ClickLabel_p.h"

#include <QMouseEvent>

ClickLabel::ClickLabel(QWidget *parent)
    : QLabel(parent)
{
}

ClickLabel::~ClickLabel() = default;

void ClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
}
