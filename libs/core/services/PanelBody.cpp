#include "PanelBody_p.h"

#include "MarkupText_p.h"
#include "MarkupWidth_p.h"
#include "PanelPicture_p.h"
#include "PictureRebuild_p.h"
#include "PixelBudget_p.h"

#include <QHash>
#include <QTextCodec>

#include <algorithm>
#include <array>
#include <iterator>

namespace {

// The bytes that may begin the spelling of "data:", "charset" or "encoding": the letter itself
// or a reference or escape that spells it.
const std::array<bool, 256> kStarts = [] {
    std::array<bool, 256> starts{};
    for (const char c : {'d', 'D', 'c', 'C', 'e', 'E', '&', '\\'})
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

// Reads with the codec as ASCII what spells an address's scheme here: letters, digits, the
// marks of references and the separator. (A backslash read otherwise only makes the filter
// find more.) The sequences that switch ISO-2022's and HZ's codecs to characters of two bytes,
// and UTF-7's to Base64, read as ASCII too, "<" and ">" after them included: where they
// switch, a ">" may be half of a character and a "<" spelled without its byte.
bool keepsAscii(QTextCodec *codec)
{
    static const QByteArray probe = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                    "0123456789&#;: \t\r\n";
    static const QByteArray switches[] = {
        "\x1b$B<a>\x1b(B",          // ISO-2022-JP: JIS X 0208, back to ASCII
        "\x1b(I<a>\x1b(B",          // ISO-2022-JP: half-width katakana
        "\x1b$)C\x0e<a>\x0f",       // ISO-2022-KR: KS X 1001 shifted in and out
        "\x1b$)A\x0e<a>\x0f",       // ISO-2022-CN: GB 2312 shifted in and out
        "\x1b$*H\x1bN<a>",          // ISO-2022-CN: one character of CNS 11643 plane 2
        "~{<a>~}",                  // HZ
        "+ADw-a+AD4-",              // UTF-7
    };
    if (codec->fromUnicode(QString::fromLatin1(probe)) != probe || codec->toUnicode(probe) != QString::fromLatin1(probe))
        return false;
    return std::all_of(std::begin(switches), std::end(switches), [codec](const QByteArray &bytes) {
        return codec->toUnicode(bytes) == QString::fromLatin1(bytes);
    });
}

// The character set named after "charset" or "encoding" ending at at; empty for none.
QByteArray charsetAfter(MarkupText &text, int at)
{
    int next = 0;
    int c = text.read(at, &next);
    for (int skipped = 0; skipped < 16 && (c == ' ' || c == '=' || c == ':' || c == '"'
                                           || c == '\'' || c == '\f');
         ++skipped) {
        at = next;
        c = text.read(at, &next);
    }
    QByteArray name;
    while (name.size() < 40 && c >= 0 && c < 128
           && (isAlphanumeric(char(c)) || c == '.' || c == '_' || c == '+' || c == '-')) {
        name.append(char(c));
        at = next;
        c = text.read(at, &next);
    }
    return name;
}

} // namespace

PanelBody::Checked PanelBody::check(const QByteArray &body, const QByteArray &contentType, PixelBudget &budget,
                                    const std::atomic_bool &cancelled, qint64 sizeCap)
{
    // The content type's character set is read as one a body declares; it is no page, and
    // nothing of it takes pixels.
    PixelBudget header;
    Checked checked;
    if (!withoutDataAddresses(contentType, header, cancelled, sizeCap))
        return checked;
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
    if (!body.contains('\0') && MarkupWidth::fits(body, contentType))
        checked.body = withoutDataAddresses(body, budget, cancelled, sizeCap);
    return checked;
}

std::optional<QByteArray> PanelBody::withoutDataAddresses(const QByteArray &body, PixelBudget &budget,
                                                          const std::atomic_bool &cancelled, qint64 sizeCap)
{
    MarkupText text(body);
    const QLatin1String leftOut(LeftOutScheme);
    QHash<QByteArray, bool> charsets;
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
        if (text.spells(pos, QLatin1String("charset"), &end)
            || text.spells(pos, QLatin1String("encoding"), &end)) {
            const QByteArray name = charsetAfter(text, end);
            if (!name.isEmpty() && !charsets.contains(name)) {
                QTextCodec *codec = QTextCodec::codecForName(name);
                charsets.insert(name, !codec || keepsAscii(codec));
            }
            if (!name.isEmpty() && !charsets.value(name))
                return refused();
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
