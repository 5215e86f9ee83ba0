#pragma once

#include <QByteArray>

#include <atomic>
#include <optional>

class PixelBudget;

// What a web panel's engine may take of a reply's body, read whole before the engine sees
// any of it, in time linear in its length besides the pictures it decodes:
// - a picture (PanelPicture: a body of no type or of a picture's type in every raster format the
//   engine or Qt's image readers recognise; not SVG, which the engine draws as a document; a
//   body of another type that begins as one of the engine's own formats is refused) only as
//   the program decoded and wrote it
//   anew (PictureRebuild), its frames counted in the page's pixels (PixelBudget); one whose
//   first frame cannot be decoded, is larger than PictureBound::MaxSide or does not fit in
//   what is left of the pixels, is refused;
// - a page (HTML, XHTML, XML, SVG, or a body of no type, or of one the engine reads the first
//   bytes of, whose first bytes are markup's) only as
//   the program parsed and wrote it anew (HtmlRebuild, XmlRebuild), within MarkupBounds, with
//   the content type it wrote it as: the engine parses only what the program wrote. HTML is
//   decoded as the engine decodes it (HtmlEncoding; a frame's page that names no set takes
//   the one it inherits) and written in the page's own set (HtmlCharset), so that the engine
//   completes its links and forms as it would the page's and gives the page's undeclared
//   frames, style sheets and scripts the set it gave them; XML (a frame's that declares no
//   encoding decoded in the set it inherits), and HTML of UTF-32, as UTF-8;
// - text (plain text, a style sheet, a script) only without NUL bytes, as it came; a body of
//   no type that is no markup as plain text; a body of any other type (application/octet-stream
//   too) is never taken for markup, as the engine never takes it so; one of a type the engine
//   shows no page of (a download's, a document's) that would be refused goes as no body under
//   its type, as the engine reads nothing of it: a frame shows the engine's own page for it;
// - an empty body as it came, the engine's error page for an error without a body; a page
//   archive's is refused, as every archive is;
// - in every body, each "data:" address however it is spelled (case, character references,
//   CSS escapes, tabs and line breaks, MarkupText) is left out, unless it is a picture of the
//   engine's own formats written plainly as "data:image/...;base64," and Base64 up to a quote
//   or ")": the engine decodes such addresses itself, without asking the network access, so
//   the picture is rebuilt as a network one is and its address holds the picture the program
//   wrote. A left-out address gets the scheme "data-left-out:", which the engine asks the
//   network access for and is refused, so no part of it is decoded; a plainly written one
//   loses its Base64 too.
// Blocking, and safe on any thread: the panels check bodies on threads of their own.
class PanelBody
{
public:
    static constexpr char LeftOutScheme[] = "data-left-out:";

    struct Checked
    {
        // What the engine may take; nothing when the body is refused.
        std::optional<QByteArray> body;
        // The body was a picture, rebuilt or refused; the pixels its frames took.
        bool picture = false;
        // The content type of what the program wrote, which the engine takes instead of the
        // reply's; empty to keep the reply's.
        QByteArray contentType;
        qint64 pixels = 0;
        // The set the engine decodes an HTML page with as it came; empty for any other body.
        QByteArray charset;
    };

    // contentType: the reply's "Content-Type" header. The pictures it decodes, the body itself
    // or those of its data addresses, take their pixels from budget, the page's; a refused body
    // takes none. Nothing is checked once cancelled is set, and a check stops at its next look at
    // it (within 100 ms of its work). sizeCap: the cap the body kept to; a body that would pass it
    // once rebuilt is refused. inheritedCharset: the set the engine gives the page of a frame
    // whose reply names none and that declares none (its parent's); empty for none, windows-1252.
    static Checked check(const QByteArray &body, const QByteArray &contentType, PixelBudget &budget,
                         const std::atomic_bool &cancelled, qint64 sizeCap,
                         const QByteArray &inheritedCharset = QByteArray());
    // body with its data addresses left out or their pictures rebuilt (taking from budget);
    // nothing when it would pass sizeCap.
    static std::optional<QByteArray> withoutDataAddresses(const QByteArray &body, PixelBudget &budget,
                                                          const std::atomic_bool &cancelled, qint64 sizeCap);
};
