#pragma once

#include <QByteArray>

// Bounds what HTML's tokenizer and tree builder can spend on attributes, in one pass over a
// page's UTF-8 text that no context of the parser can mislead: every "<" followed by a letter
// (or "/" and a letter) is read as the start of a tag, in whatever state the parser may be, and
// each such tag's attributes are counted as HTML's tag states read them. Tags read alike from
// the same state on are followed together (ten states at most), so the pass takes a few steps
// a byte however the tags overlap.
//
// The parser compares each attribute of a tag with every one before it, and merges each
// attribute of a repeated "html" or "body" tag into the one element after comparing it with
// every one that element holds: a page passes only when no tag can hold more than
// maxAttributes attributes and all the tags that may be named "html", and all that may be named
// "body", hold at most MaxMergedAttributes between them.
class HtmlTagScan
{
public:
    static constexpr int MaxMergedAttributes = 1024;

    static bool fits(const QByteArray &utf8, int maxAttributes);
};
