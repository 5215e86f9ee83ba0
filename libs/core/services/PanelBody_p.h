#pragma once

#include <QByteArray>

#include <optional>

class PixelBudget;

// What a web panel's engine may take of a reply's body, read whole before the engine sees
// any of it, in time linear in its length:
// - a picture (PanelPicture) only when its header declares at most PictureBound::MaxSide
//   pixels either way and its frames fit in what is left of the page's pixels (PixelBudget); a
//   larger one, one past the budget, or one whose size cannot be read, is refused;
// - any other body only when its text can be read here: without NUL bytes (UTF-16 and UTF-32
//   text is refused) and without a declared character set ("charset", "encoding", the reply's
//   content type) that spells ASCII otherwise (EBCDIC);
// - in every body, each "data:" address however it is spelled (case, character references,
//   CSS escapes, tabs and line breaks, MarkupText) is left out, unless it is a picture of the
//   engine's own formats within the bound and the page's pixels, written plainly as
//   "data:image/...;base64," and Base64 up to a quote or ")": the engine decodes such
//   addresses itself, without asking the network access. A left-out address gets the scheme
//   "data-left-out:", which the engine asks the network access for and is refused, so no part
//   of it is decoded; a plainly written one loses its Base64 too.
class PanelBody
{
public:
    static constexpr char LeftOutScheme[] = "data-left-out:";

    // The body the engine may take, or nothing when the body is refused. contentType: the
    // reply's "Content-Type" header. The pictures it lets through, the body itself or those of
    // its data addresses, take their pixels from budget, the page's.
    static std::optional<QByteArray> check(const QByteArray &body, const QByteArray &contentType,
                                           PixelBudget &budget);
    // body with its data addresses left out (those of pictures within the bound and the budget
    // stay, and take from it); nothing when a declared character set cannot be read here.
    static std::optional<QByteArray> withoutDataAddresses(const QByteArray &body, PixelBudget &budget);
};
