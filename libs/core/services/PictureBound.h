#pragma once

#include <core/engine/kovcore_global.h>

#include <QtGlobal>

class QSize;

// The largest picture the client decodes from what arrives (the splash picture, the pictures of
// the web panels): far more than any screen shows; a picture of 4096 x 4096 pixels decodes to
// 64 MiB. A small file may declare a picture of gigabytes, so its size is read from its header
// and checked before anything is decoded.
class KOVCORE_EXPORT PictureBound
{
public:
    static constexpr int MaxSide = 4096;
    // The pixels a web panel decodes for one page, each frame of an animation counted: two
    // pictures at MaxSide (128 MiB decoded), or sixteen that fill a screen of 1920 x 1080.
    static constexpr qint64 PagePixels = 2 * qint64(MaxSide) * MaxSide;
    // A positive number below PagePixels in this variable lowers it (tests lower it).
    static constexpr char PagePixelsVariable[] = "KOV_PAGE_PIXELS";
    // The most a panel shows of a picture either way: a screen's width. The engine decodes and
    // paints the pictures a panel shows in the window's thread, each paint scaling them to the
    // size they are drawn at: a web panel hands it a picture larger than this scaled to fit, as
    // it would draw it at the most (two photographs of MaxSide drawn as banners held the window
    // over 2 s).
    static constexpr int ShownSide = 1920;

    // A size read from a picture's header: known, and at most MaxSide pixels either way.
    static bool admits(const QSize &size);
    // The pixels of a page beginning now: PagePixels, or less where PagePixelsVariable says so.
    static qint64 pagePixels();
};
