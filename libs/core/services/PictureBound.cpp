/*
 * Two static checks that bound what pictures may decode.
 */
#include "PictureBound.h"

#include <base/BoundSetting.h>

#include <QSize>

#include <algorithm>

bool PictureBound::admits(const QSize &size)
{
    return size.isValid() && size.width() <= MaxSide && size.height() <= MaxSide;
}

qint64 PictureBound::pagePixels()
{
    // The min keeps any variable value from raising the allowance above PagePixels.
    return std::min(BoundSetting::value(PagePixelsVariable, PagePixels), PagePixels);
}
