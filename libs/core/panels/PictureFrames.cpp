#include "PictureFrames_p.h"

#include "GifFrames_p.h"
#include "PngFrames_p.h"
#include "ReaderFrames_p.h"

std::unique_ptr<PictureFrames> PictureFrames::open(const QByteArray &body, const QByteArray &format)
{
    if (format == "gif")
        return std::make_unique<GifFrames>(body);
    if (format == "png")
        return std::make_unique<PngFrames>(body);
    return std::make_unique<ReaderFrames>(body, format);
}
