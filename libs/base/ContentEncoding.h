#pragma once

class QByteArray;

// Every request asks for its body as the host keeps it ("Accept-Encoding: identity"). Qt 5
// asks for gzip and deflate by default and decodes the body in its network thread before any
// cap counts it, so ten megabytes could become gigabytes there; a request that names its own
// encodings is not decoded. A reply that still comes compressed is refused at its headers,
// before its body is read. Any other label (identity, "none", "binary", a character set some
// servers write there) changes nothing Qt does with the body: it is read as plain, under the
// reader's cap and checks.
class ContentEncoding
{
public:
    // The request header and its value: setRawHeader(AcceptHeader, Identity).
    static constexpr char AcceptHeader[] = "Accept-Encoding";
    static constexpr char Identity[] = "identity";
    // The reply header naming the encoding of its body.
    static constexpr char ReplyHeader[] = "Content-Encoding";

    // True when a reply's Content-Encoding value (empty without the header) names a coding
    // that compresses: gzip, x-gzip, deflate, compress, x-compress, br or zstd, alone or in a
    // comma-separated list, in any case, with blanks around it.
    static bool isCompressed(const QByteArray &contentEncoding);
};
