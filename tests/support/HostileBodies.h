#pragma once

#include <QByteArray>
#include <QString>
#include <QtTest>

#include <initializer_list>

// The one table of hostile bodies that anyone on the network path can send in place of an
// answer, and the bodies themselves. A test adds the rows of the bodies its reader takes
// (column "body", a HostileBodies::Body) and gives each row's body to that reader.
namespace HostileBodies {

enum Body {
    Nested,          // elements nested 100,000 deep: the DOM parser's recursion overflows the stack
    QuadraticEntity, // one entity of 4,000 characters referenced 200,000 times (800 M characters)
    ExternalEntity,  // a DOCTYPE naming a local file as an entity
    Endless,         // a body without end, as fast as the client reads
    Trickled,        // a body without end, 1 KiB every 50 ms: never stalls, never passes a cap
    OverCap,         // a body one byte longer than the reader's cap, its length declared
    PictureBomb,     // a small PNG declaring 16,000 x 16,000 pixels (1 GB decoded)
    ManyEntries,     // an archive of 100,000 entries of one byte
    ForeignHostPage, // the page "http://xlocalhost/x": its file name is in its host
    WideElement,     // one element of 100,000 attributes, each compared with every other
    ManyElements,    // a million empty elements (4 MB, some 250 MB as a DOM), five times the nodes
                     // XmlBounds admits; the benchmarks fill the readers' caps with them
    EncodingWords,   // an XML declaration of the word "encoding " 400,000 times (3.6 MB), which a
                     // backtracking match of the declaration takes hours over
    AtTheLimits,     // as wide as XmlBounds admits: an element of XmlBounds::MaxAttributes
                     // attributes and XmlBounds::MaxNodes nodes (not hostile: it is read)
    UndeclaredPrefix, // an element and an attribute with a prefix no namespace declares
                      // (not hostile: it is read)
    UnknownEncoding, // declares the encoding "x-unknown-enc", which no codec of Qt has: the DOM
                     // parser reads it as UTF-8 (not hostile: it is read)
    XGbkEncoding,    // declares "x-gbk", as some servers write GBK, with GBK text beside the
                     // value: the DOM parser reads it as UTF-8, the GBK text as replacement
                     // characters (not hostile: it is read)
    LongestLists,    // the longest answers the services may send: a SOAP fault whose detail
                     // lists a stack trace of 10,000 frames, a document of 10,000 entries in
                     // each of its four lists (not hostile: it is read)
    PaddedVersions,  // a document whose versions are 9.9.9 behind 3,000,000 zeros each (6 MB;
                     // not hostile: it is read)
    GzipBomb,        // about 10 MB in "Content-Encoding: gzip", without a length, that decode to 10 GiB
    DeflateBomb,     // the same in "Content-Encoding: deflate"

    // Texts inside an answer (text(body, count)): reply texts, lines of service files, names.
    ManyMembers,      // an object of count members of different names, 13 bytes each
    RepeatedKey,      // an object of one key count times, 6 bytes each
    ManyNumbers,      // an array of count numbers, 6 bytes each
    ManyRecords,      // an array of count records of two members, 16 bytes each
    RealisticRecords, // a list reply of count finished number-check batches as members, about
                      // 420 characters each (not hostile: it is read)
    LongNumber,       // an array of one number of count digits
    DigitsThenLetter, // a reply whose "rtnCode" is a text of count digits and a letter
    LongWord,         // an object of one member whose unquoted name is a word of count letters
    ManyCommas,       // one line of count commas
    ManyLines,        // count lines of a segment file's four short fields, 9 bytes each
    ManySeparators,   // a name of count path separators, "/" and "\\" in turn
    ManyDigitRuns,    // count runs of one digit, a blank after each
    ManyParentheses,  // "x" and count opening parentheses
};

const char *name(Body body);

inline void addColumn()
{
    QTest::addColumn<int>("body");
}

// One row per body, named "<prefix>, <body>" (the body alone without a prefix); leading are
// the values of the test's own columns, which come first.
template<typename... Leading>
inline void addRows(const QString &prefix, std::initializer_list<Body> bodies, const Leading &...leading)
{
    for (const Body body : bodies) {
        const QString row = prefix.isEmpty() ? QString::fromLatin1(name(body))
                                             : prefix + QStringLiteral(", ") + QString::fromLatin1(name(body));
        QTestData &data = QTest::newRow(qPrintable(row));
        (data << ... << leading);
        data << int(body);
    }
}

// The text of a body of the texts inside an answer, count items long (the row's comment says
// what an item is and how long).
QByteArray text(Body body, int count);

// The i-th of names of eight characters, quoted as a reply quotes them, that qHash gives one
// value under every seed: for texts of one length the CRC-32C that qHash is adds the same for
// every seed, and two characters that hold the CRC of the other six bring it to 0.
QString collidingName(int i);

// The first count names of the shape "n" and a number in base 36 whose 32-bit SipHash-2-4
// under the key (0, 0), of their UTF-16 units, starts the search for them at place 0 of a table
// of 2^bits places found by Fibonacci hashing (the top bits of the hash times 2^32 / the golden
// ratio), and so of every smaller table of that kind: a reader whose key is known searches
// them one after another. About 2^bits tries a name.
QStringList namesOfOnePlace(int count, int bits);

// What frames an XML body: a SOAP answer (envelope, body, response, return value) or the
// data-configuration and version document, which, read, would store "banner_ad" and offer
// the version 9.9.9.
enum Frame { SoapAnswer, Document };

// The XML bodies: Nested, QuadraticEntity and ExternalEntity in place of the return value or
// of the text of "banner_ad"; WideElement, ManyElements, AtTheLimits, UndeclaredPrefix and
// XGbkEncoding beside a return value or a "banner_ad" of value, so that the DOM parser would
// read them (it accepts all five); EncodingWords and UnknownEncoding before them. LongestLists
// is a fault of the fault string value in a SOAP answer, and PaddedVersions a document. size,
// when not 0, is the length in bytes of the shapes that come in any length (WideElement,
// ManyElements, EncodingWords, PaddedVersions), give or take the frame.
QByteArray xml(Body body, Frame frame, const QByteArray &value = "banner", qint64 size = 0);

// A PNG that declares side x side pixels of 32 bits, transparent, and holds them compressed in
// a few hundred KB.
QByteArray pictureBomb(int side = 16000);
QByteArray pictureBomb(int width, int height);

// The content encoding of a GzipBomb or a DeflateBomb row: "gzip" or "deflate".
QByteArray contentEncoding(Body bomb);
// The body of a GzipBomb or a DeflateBomb row: 10 GiB of zero bytes in about 10 MB, made once
// per process.
const QByteArray &compressionBomb(Body bomb);
// plain in the content encoding "gzip" or "deflate", as a host that compresses its answers
// sends it.
QByteArray encoded(const QByteArray &plain, const QByteArray &contentEncoding);

// Column "label" (a QByteArray) and one row for each content encoding some servers name for a
// body that is not compressed: "none", "UTF-8", "binary".
void addPlainLabelRows();

} // namespace HostileBodies
