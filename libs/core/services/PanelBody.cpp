#include "PanelBody_p.h"

#include "MarkupText_p.h"
#include "PanelPicture_p.h"
#include "PictureBound.h"
#include "PixelBudget_p.h"

#include <QHash>
#include <QTextCodec>

#include <array>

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

// The pixels the engine decodes of picture, a picture of that format within PictureBound: its
// frames times its area; -1 when it is not within the bound.
qint64 pixelsWithinTheBound(const QByteArray &picture, const QByteArray &format)
{
    const QSize size = PanelPicture::declaredSize(picture, format);
    if (!PictureBound::admits(size))
        return -1;
    return qint64(size.width()) * size.height() * PanelPicture::declaredFrames(picture, format);
}

// A "data:" address read after its scheme, from at.
struct DataAddress
{
    // Where a plainly written picture address ends, at its quote or ")": "image/<type>",
    // parameters, ";base64,", Base64 and white space; -1 for any other address.
    int end = -1;
    // It holds a picture of the engine's own formats within the bound, whose pixels budget gave.
    bool admitted = false;
};

DataAddress readDataAddress(const QByteArray &body, int at, PixelBudget &budget)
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
    // Padding only at the end, where every decoder reads it alike.
    const int padding = encoded.size() - encoded.indexOf('=');
    if (encoded.contains('=') && (padding > 2 || encoded.count('=') != padding))
        return address;
    const QByteArray::FromBase64Result picture =
        QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!picture)
        return address;
    const QByteArray format = PanelPicture::engineFormat(*picture);
    address.admitted = !format.isEmpty() && budget.take(pixelsWithinTheBound(*picture, format));
    return address;
}

// Reads with the codec as ASCII what spells an address's scheme here: letters, digits, the
// marks of references and the separator. (A backslash read otherwise only makes the filter
// find more.)
bool keepsAscii(QTextCodec *codec)
{
    static const QByteArray probe = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                    "0123456789&#;: \t\r\n";
    return codec->fromUnicode(QString::fromLatin1(probe)) == probe
           && codec->toUnicode(probe) == QString::fromLatin1(probe);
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

std::optional<QByteArray> PanelBody::check(const QByteArray &body, const QByteArray &contentType,
                                           PixelBudget &budget)
{
    // The content type's character set is read as one a body declares; it is no page, and
    // nothing of it takes pixels.
    PixelBudget header;
    if (!withoutDataAddresses(contentType, header))
        return std::nullopt;
    // A refused body takes nothing.
    PixelBudget left = budget;
    const QByteArray format = PanelPicture::format(body);
    if (!format.isEmpty()) {
        if (!left.take(pixelsWithinTheBound(body, format)))
            return std::nullopt;
    } else if (body.contains('\0')) {
        return std::nullopt;
    }
    std::optional<QByteArray> passed = withoutDataAddresses(body, left);
    if (passed)
        budget = left;
    return passed;
}

std::optional<QByteArray> PanelBody::withoutDataAddresses(const QByteArray &body, PixelBudget &budget)
{
    MarkupText text(body);
    const QLatin1String leftOut(LeftOutScheme);
    QHash<QByteArray, bool> charsets;
    QByteArray filtered;
    int copied = 0;
    int pos = 0;
    while (pos < body.size()) {
        if (!kStarts[uchar(body.at(pos))]) {
            ++pos;
            continue;
        }
        int end = 0;
        if (text.spells(pos, QLatin1String("data:"), &end)) {
            const DataAddress address = readDataAddress(body, end, budget);
            if (address.admitted) {
                pos = address.end;
                continue;
            }
            // The scheme goes, and with it a plainly written address's picture, which the
            // engine would otherwise hold as the address of a refused request.
            filtered.append(body.constData() + copied, pos - copied);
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
                return std::nullopt;
        }
        ++pos;
    }
    if (copied == 0)
        return body;
    filtered.append(body.constData() + copied, body.size() - copied);
    return filtered;
}
