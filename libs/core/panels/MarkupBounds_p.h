#pragma once

// What a page the program writes for a panel's engine may hold, HTML or XML alike. Set from the
// largest pages of Debian 12's documentation (Python's, Qt's, GLib's and GTK's references,
// /usr/share/doc: 8,979 HTML pages; the largest, Python's contents.html of 2.5 MB, holds 48,862
// elements, the deepest nests 30, the widest element holds 8 attributes) with room to spare,
// and within what the engine builds and lays out on the window's thread in about a second.
struct MarkupBounds
{
    // Attributes on one element, each name once.
    static constexpr int MaxAttributes = 256;
    // Elements nested in one another, the root counted.
    static constexpr int MaxDepth = 512;
    // Elements in the whole page.
    static constexpr int MaxElements = 200000;
};
