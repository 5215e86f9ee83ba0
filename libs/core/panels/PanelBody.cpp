#include "PanelBody_p.h"

#include "HtmlCharset_p.h"
#include "HtmlEncoding_p.h"
#include "HtmlRebuild_p.h"
#include "MarkupBounds_p.h"
#include "MarkupText_p.h"
#include "PanelPicture_p.h"
#include <core/services/ContentType_p.h>
#include <core/services/PictureBound.h>
#include "PictureRebuild_p.h"
#include "PixelBudget_p.h"
#include "XmlRebuild_p.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <iterator>

namespace {

// The bytes that may begin the spelling of "data:": the letter itself or a reference or escape
// that spells it.
const std::array<bool, 256> kStarts = [] {
    std::array<bool, 256> starts{};
    for (const char c : {'d', 'D', '&', '\\'})
        starts[uchar(c)] = true;
    return starts;
}();

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isAlphanumeric(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isBase64(char c)
{
    return isAlphanumeric(c) || c == '+' || c == '/' || c == '=';
}

bool startsAt(const QByteArray &bytes, int at, QLatin1String word)
{
    return QLatin1String(bytes.constData() + at, qMin(word.size(), bytes.size() - at))
               .compare(word, Qt::CaseInsensitive) == 0;
}

// A "data:" address read after its scheme, from at.
struct DataAddress
{
    // Where a plainly written picture address ends, at its quote or ")": "image/<type>",
    // parameters, ";base64,", Base64 and white space; -1 for any other address.
    int end = -1;
    // Its Base64, without white space; empty for any other address.
    QByteArray encoded;
};

DataAddress readDataAddress(const QByteArray &body, int at)
{
    const int size = body.size();
    if (!startsAt(body, at, QLatin1String("image/")))
        return {};
    at += 6;
    const auto isToken = [&](int i) {
        return i < size && (isAlphanumeric(body.at(i)) || body.at(i) == '.' || body.at(i) == '+'
                            || body.at(i) == '-');
    };
    if (!isToken(at))
        return {};
    while (isToken(at))
        ++at;
    const QLatin1String base64(";base64,");
    while (at < size && body.at(at) == ';' && !startsAt(body, at, base64)) {
        ++at;
        while (isToken(at) || (at < size && (body.at(at) == '=' || body.at(at) == '_')))
            ++at;
    }
    if (!startsAt(body, at, base64))
        return {};
    at += base64.size();
    QByteArray encoded;
    for (; at < size && (isBase64(body.at(at)) || isSpace(body.at(at))); ++at) {
        if (!isSpace(body.at(at)))
            encoded.append(body.at(at));
    }
    if (at >= size || (body.at(at) != '"' && body.at(at) != '\'' && body.at(at) != ')'))
        return {};
    DataAddress address;
    address.end = at;
    address.encoded = encoded;
    return address;
}

// The address that holds the picture the program wrote of the data picture encoded in Base64,
// a picture of the engine's own formats; empty when it is none or none could be written.
QByteArray rebuiltAddress(const QByteArray &encoded, PixelBudget &budget, const std::atomic_bool &cancelled,
                          qint64 sizeCap, qint64 *pixels)
{
    // Padding only at the end, where every decoder reads it alike.
    const int padding = encoded.size() - encoded.indexOf('=');
    if (encoded.contains('=') && (padding > 2 || encoded.count('=') != padding))
        return QByteArray();
    const QByteArray::FromBase64Result picture =
        QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!picture)
        return QByteArray();
    const QByteArray format = PanelPicture::engineFormat(*picture);
    if (format.isEmpty())
        return QByteArray();
    const std::optional<PictureRebuild::Rebuilt> rebuilt = PictureRebuild::rebuild(*picture, format, budget, cancelled, sizeCap / 4 * 3);
    if (!rebuilt)
        return QByteArray();
    *pixels += rebuilt->pixels;
    return "data:" + rebuilt->contentType + ";base64," + rebuilt->body.toBase64();
}

bool startsWithSpaced(const QByteArray &body, const char *text)
{
    int at = 0;
    if (body.startsWith("\xEF\xBB\xBF"))
        at = 3;
    while (at < body.size() && isSpace(body.at(at)))
        ++at;
    return startsAt(body, at, QLatin1String(text));
}

// Whether the engine's sniffer takes a body of no type, or of a type it reads the first bytes
// for, for HTML: one of its tags, then a space or ">".
bool sniffedAsHtml(const QByteArray &body)
{
    static const char *const kTags[] = {"<!DOCTYPE HTML", "<HTML", "<HEAD", "<SCRIPT", "<IFRAME", "<H1",
                                        "<DIV", "<FONT", "<TABLE", "<A", "<STYLE", "<TITLE", "<B",
                                        "<BODY", "<BR", "<P", "<!--"};
    int at = 0;
    while (at < body.size() && isSpace(body.at(at)))
        ++at;
    for (const char *tag : kTags) {
        const int after = at + int(qstrlen(tag));
        if (startsAt(body, at, QLatin1String(tag)) && after < body.size()
            && (body.at(after) == ' ' || body.at(after) == '>'))
            return true;
    }
    return false;
}

// No type, or one for which the engine reads the body's first bytes.
bool isSniffed(const QByteArray &type)
{
    return type.isEmpty() || type == "unknown/unknown" || type == "application/unknown" || type == "*/*"
           || type == "multipart/x-mixed-replace";
}

// A page archive's type (MHTML).
bool isArchive(const QByteArray &type)
{
    return type == "multipart/related" || type == "application/x-mimearchive" || type == "message/rfc822";
}

// Whether the engine shows a body of the media type as a page when a frame goes to it: markup,
// text but the kinds it leaves to other programs, a script, JSON, a picture, or no type (it
// reads the first bytes). For any other type (a download's, a document's, a sound's) it shows
// a page of its own instead, "Frame load interrupted by policy change", as it decides from the
// type alone, and reads nothing of the body as a page. A page archive counts as shown: the
// engine unpacks one from a local file, and the panel refuses it.
bool shownAsPage(const QByteArray &type)
{
    static const char *const kUnshownText[] = {"text/calendar", "text/x-calendar", "text/x-vcalendar", "text/vcalendar",
                                               "text/vcard", "text/x-vcard", "text/directory", "text/ldif", "text/qif",
                                               "text/x-qif", "text/x-csv", "text/x-vcf", "text/rtf"};
    static const char *const kShownApplication[] = {"application/xml", "application/xhtml+xml",
                                                    "application/vnd.wap.xhtml+xml", "application/rss+xml",
                                                    "application/atom+xml", "application/json", "application/javascript",
                                                    "application/ecmascript", "application/x-javascript"};
    const auto named = [&type](const char *name) { return type == name; };
    if (type.startsWith("text/"))
        return std::none_of(std::begin(kUnshownText), std::end(kUnshownText), named);
    return isSniffed(type) || type.startsWith("image/") || isArchive(type)
           || std::any_of(std::begin(kShownApplication), std::end(kShownApplication), named);
}

enum class Markup { None, Html, Xml, Refused };

// How the engine would read a body of the reply's media type.
Markup markupOf(const QByteArray &type, const QByteArray &body)
{
    // A page archive (MHTML), which the engine unpacks from a local file: its parts may be
    // encoded (Base64), their markup in no byte of the body.
    if (isArchive(type))
        return Markup::Refused;
    if (type.contains("xml") || type.contains("xsl"))
        return Markup::Xml;
    if (type.contains("html"))
        return Markup::Html;
    if (type == "text/plain" || type == "text/css" || type.contains("javascript") || type.contains("ecmascript")
        || type.contains("json"))
        return Markup::None;
    // Any other type the engine takes as it says, never for markup: text, or a body it shows
    // no page of.
    if (!isSniffed(type))
        return Markup::None;
    // No type, or one the engine reads the first bytes for: what the program writes is given a
    // type, so the engine reads it as the program did.
    if (sniffedAsHtml(body))
        return Markup::Html;
    if (startsWithSpaced(body, "<?xml") || body.startsWith("\xFE\xFF") || body.startsWith("\xFF\xFE"))
        return Markup::Xml;
    return Markup::None;
}

// PanelBody::check() of a body that is not empty, of the media type of contentType.
PanelBody::Checked checkBody(const QByteArray &body, const QByteArray &contentType, const QByteArray &type,
                             PixelBudget &budget, const std::atomic_bool &cancelled, qint64 sizeCap,
                             const QByteArray &inheritedCharset)
{
    PanelBody::Checked checked;
    const QByteArray format = PanelPicture::format(body, contentType);
    if (!format.isEmpty()) {
        checked.picture = true;
        if (const std::optional<PictureRebuild::Rebuilt> rebuilt = PictureRebuild::rebuild(body, format, budget, cancelled, sizeCap)) {
            checked.body = rebuilt->body;
            checked.contentType = rebuilt->contentType;
            checked.pixels = rebuilt->pixels;
        }
        return checked;
    }
    std::optional<QByteArray> written;
    // The set an HTML page is written in: its own, so that the engine completes its links and
    // forms as it would the page's.
    HtmlCharset charset = HtmlCharset::utf8();
    const Markup markup = markupOf(type, body);
    switch (markup) {
    case Markup::Refused:
        return checked;
    case Markup::None: {
        // Text the engine shows as it is, or a style sheet: only its data addresses change.
        // Its text is read as ASCII, which text of wide units is not. One that begins as a
        // picture of the engine's own formats is none: the engine would decode it as one
        // wherever a page shows it as a picture, whatever its type; nor is one whose XBM
        // header would make Qt's reader, which the engine asks, decode more than a picture of
        // a panel may hold.
        const QSize xbm = PanelPicture::xbmSize(body);
        if (!body.contains('\0') && PanelPicture::engineFormat(body).isEmpty()
            && (!xbm.isValid() || PictureBound::admits(xbm))) {
            checked.body = PanelBody::withoutDataAddresses(body, budget, cancelled, sizeCap);
            if (isSniffed(type))
                checked.contentType = "text/plain";
        }
        return checked;
    }
    case Markup::Html: {
        // A page whose reply names no set and that declares none takes the one it inherits, as
        // the engine gives it (a mark still comes first).
        QByteArray replyCharset = ContentType::charset(contentType);
        if (replyCharset.isEmpty() && !inheritedCharset.isEmpty() && HtmlEncoding::declared(body, cancelled).isEmpty())
            replyCharset = inheritedCharset;
        written = HtmlRebuild::rebuild(body, replyCharset, cancelled, &charset);
        checked.charset = charset.name();
        checked.contentType = "text/html; charset=utf-8";
        break;
    }
    case Markup::Xml:
        written = XmlRebuild::rebuild(body, ContentType::charset(contentType),
                                      {MarkupBounds::MaxElements, MarkupBounds::MaxAttributes, MarkupBounds::MaxDepth},
                                      cancelled, nullptr, inheritedCharset);
        checked.contentType = (type.contains("xml") || type.contains("xsl") ? type : QByteArray("application/xml"))
                              + "; charset=utf-8";
        break;
    }
    // What the program wrote keeps to the cap the page came within, with room for text of
    // two-byte characters (GBK, Big5), which takes three bytes a character in UTF-8.
    const qint64 writtenCap = sizeCap / 2 * 3;
    if (written)
        checked.body = PanelBody::withoutDataAddresses(*written, budget, cancelled, writtenCap);
    if (checked.body && checked.body->size() > writtenCap)
        checked.body.reset();
    if (markup == Markup::Html && checked.body && charset.name() != "UTF-8") {
        // A set the program cannot write in, or UTF-32, whose pages the engine completes in
        // UTF-8, leaves the page in UTF-8; so does UTF-16 where the page would pass the cap in it
        // (its markup takes two bytes a character there).
        std::optional<QByteArray> own = charset.encode(QString::fromUtf8(*checked.body));
        if (own && own->size() > writtenCap && charset.isWide())
            own.reset();
        if (own) {
            checked.body = own->size() <= writtenCap ? std::move(own) : std::nullopt;
            checked.contentType = "text/html; charset=" + charset.name();
        }
    }
    return checked;
}

} // namespace

PanelBody::Checked PanelBody::check(const QByteArray &body, const QByteArray &contentType, PixelBudget &budget,
                                    const std::atomic_bool &cancelled, qint64 sizeCap, const QByteArray &inheritedCharset)
{
    Checked checked;
    // A check whose page went before it began touches nothing: at the application's end, not
    // even the image readers' list.
    if (cancelled.load())
        return checked;
    const QByteArray type = ContentType::mediaType(contentType);
    // Nothing to write anew: the engine shows an empty body as it came, an error's as its own
    // error page ("Not Found"). A page archive's is refused as any other: as it came, a frame
    // would keep its page, the engine refusing an archive from the web as if it had not come.
    if (body.isEmpty() && !isArchive(type)) {
        checked.body = QByteArray();
        return checked;
    }
    checked = checkBody(body, contentType, type, budget, cancelled, sizeCap, inheritedCharset);
    // The engine would read nothing of a refused body of a type it shows no page of: it goes as
    // no body under its type, and a frame shows the engine's own page for it, not its failure.
    if (!checked.body && !cancelled.load() && !shownAsPage(type)) {
        checked.body = QByteArray();
        checked.contentType.clear();
    }
    return checked;
}

std::optional<QByteArray> PanelBody::withoutDataAddresses(const QByteArray &body, PixelBudget &budget,
                                                          const std::atomic_bool &cancelled, qint64 sizeCap)
{
    MarkupText text(body);
    const QLatin1String leftOut(LeftOutScheme);
    // Each data picture rebuilt once, however often the body holds it.
    QHash<QByteArray, QByteArray> rebuilt;
    qint64 pixels = 0;
    QByteArray filtered;
    int copied = 0;
    int pos = 0;
    // A refused body takes nothing.
    const auto refused = [&] {
        budget.giveBack(pixels);
        return std::nullopt;
    };
    while (pos < body.size()) {
        if (!kStarts[uchar(body.at(pos))]) {
            ++pos;
            continue;
        }
        int end = 0;
        if (text.spells(pos, QLatin1String("data:"), &end)) {
            const DataAddress address = readDataAddress(body, end);
            auto picture = rebuilt.constFind(address.encoded);
            if (!address.encoded.isEmpty() && picture == rebuilt.cend())
                picture = rebuilt.insert(address.encoded, rebuiltAddress(address.encoded, budget, cancelled, sizeCap, &pixels));
            filtered.append(body.constData() + copied, pos - copied);
            if (!address.encoded.isEmpty() && !picture->isEmpty()) {
                filtered.append(*picture);
                // The rebuilt pictures keep the page within the cap it came within.
                if (filtered.size() > sizeCap)
                    return refused();
                copied = pos = address.end;
                continue;
            }
            // The scheme goes, and with it a plainly written address's picture, which the
            // engine would otherwise hold as the address of a refused request.
            filtered.append(leftOut.data(), leftOut.size());
            copied = pos = address.end >= 0 ? address.end : end;
            continue;
        }
        ++pos;
    }
    if (copied == 0)
        return body;
    filtered.append(body.constData() + copied, body.size() - copied);
    if (filtered.size() > sizeCap)
        return refused();
    return filtered;
}
