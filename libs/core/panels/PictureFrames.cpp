/*
 * Chooses the frame decoder for a format: GIF and PNG get their own, and every other format goes
 * to ReaderFrames, named as it came.
 */
#include "PictureFrames_p.h"

#include "GifFrames_p.h"
#include "PngFrames_p.h"
#include "ReaderFrames_p.h"

std::unique_ptr<PictureFrames> PictureFrames::open(const QByteArray &body, const QByteArray &format,
                                                   const std::atomic_bool &cancelled)
{
    if (format == "gif")
        return std::make_unique<GifFrames>(body, cancelled);
    if (format == "png")
        return std::make_unique<PngFrames>(body, cancelled);
    return std::make_unique<ReaderFrames>(body, format, cancelled);
}
