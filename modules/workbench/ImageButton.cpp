/*
 * Turns a left-button release into clicked(); releases of other buttons emit nothing.
 */
#include "ImageButton_p.h"

#include <QMouseEvent>

ImageButton::ImageButton(QWidget *parent)
    : QLabel(parent)
{
}

ImageButton::~ImageButton() = default;

void ImageButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
}
