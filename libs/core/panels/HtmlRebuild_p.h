#pragma once

#include <QByteArray>
#include <QVector>

#include <atomic>
#include <optional>

class HtmlCharset;

// An HTML page as the program writes it anew for a panel's engine: decoded as the engine
// decodes it (HtmlEncoding), parsed by HTML's tree-building rules with scripting off (gumbo)
// in the mode the engine lays the page out in (DoctypeMode), and written by HTML's
// serialisation rules as UTF-8: the document type as the page gave it (the same mode), each
// element with each of its attributes once, scripts without their
// text (the panels run none). Nothing when the page could make the parser merge too many
// attributes into its html or body element (HtmlTagScan), when the tree passes MarkupBounds,
// when the parser would hold more than ParserBytes, when the parse takes more of
// its thread's processor time than ParseTimeNs and ParseTimeNsPerByte allow (it spends that
// much only on pages that nest elements past the bounds), or once cancelled is set.
// Blocking; safe on any thread.
class HtmlRebuild
{
public:
    // The parser takes at most some 0.6 microseconds a byte, on pages of nothing but tags.
    static constexpr qint64 ParseTimeNs = 1000000000;
    static constexpr qint64 ParseTimeNsPerByte = 1000;
    // The memory the parser may hold at once. The largest pages of Debian 12's documentation
    // under the file cap, Qt's functions.html and Python's contents.html (2.5 MB each), make it
    // hold 28 MB, 11 bytes a byte; the densest of over 64 KiB 19 bytes a byte, which a page at
    // the 4 MiB cap of two-byte text (6 MiB once in UTF-8) would take to 120 MB.
    static constexpr qint64 ParserBytes = qint64(160) << 20;

    // charset, where given, is set to the set the engine decodes body with.
    static std::optional<QByteArray> rebuild(const QByteArray &body, const QByteArray &replyCharset,
                                             const std::atomic_bool &cancelled, HtmlCharset *charset = nullptr);
    // The same for a page already in UTF-8, without a byte-order mark.
    static std::optional<QByteArray> rebuildUtf8(const QByteArray &utf8, const std::atomic_bool &cancelled);
    // What the parses of a page took: the most the parser held at once, and for each parse
    // (a page the engine lays out in quirks mode and the parser not is parsed twice) the
    // processor time it was given, from its start to the deadline its parser held, and what it
    // spent.
    struct Parses
    {
        struct Parse
        {
            qint64 givenNs = 0;
            qint64 spentNs = 0;
        };
        qint64 peakBytes = 0;
        QVector<Parse> each;
    };

    // The same with parseTimeNs of processor time for the parse, for a test that shows the
    // parse is left past it; what the parses took goes to parses when given.
    static std::optional<QByteArray> rebuildUtf8(const QByteArray &utf8, const std::atomic_bool &cancelled,
                                                 qint64 parseTimeNs, Parses *parses = nullptr);
};
