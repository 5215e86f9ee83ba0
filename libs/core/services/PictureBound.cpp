#include "PictureBound.h"

#include <QSize>

bool PictureBound::admits(const QSize &size)
{
    return size.isValid() && size.width() <= MaxSide && size.height() <= MaxSide;
}
