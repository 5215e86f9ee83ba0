#pragma once

#include <QByteArray>

#include <atomic>

// Bounds the attributes HTML's tree builder merges, in one pass over a page's UTF-8 text that
// no context of the parser can mislead: every "<" followed by a letter (or "/" and a letter) is
// read as the start of a tag, in whatever state the parser may be, and each such tag's
// attributes are counted as HTML's tag states read them. Tags read alike from the same state on
// are followed together (ten states at most), so the pass takes a few steps a byte however the
// tags overlap.
//
// The parser merges each attribute of a repeated "html" or "body" tag into the one element after
// comparing it with every one that element holds: a page passes only when all the tags that may
// be named "html", and all that may be named "body", hold at most MaxMergedAttributes between
// them. (Other tags' attributes are left to the parse's time: a script's text may hold "<" and a
// letter followed by any number of words, which no tag holds.) False once cancelled, which the
// pass looks at every 64 KiB.
class HtmlTagScan
{
public:
    static constexpr int MaxMergedAttributes = 1024;

    static bool fits(const QByteArray &utf8, const std::atomic_bool &cancelled);
};
