#pragma once

// What a page the program writes for a panel's engine may hold, HTML or XML alike. Set from the
// largest pages of Debian's documentation packages (the widest element there holds a few dozen
// attributes, the deepest page nests under 40 elements, the largest holds under 60,000
// elements) with room to spare, and under what the engine builds and lays out on the window's
// thread in well under a second.
struct MarkupBounds
{
    // Attributes on one element, each name once.
    static constexpr int MaxAttributes = 256;
    // Elements nested in one another, the root counted.
    static constexpr int MaxDepth = 512;
    // Elements in the whole page.
    static constexpr int MaxElements = 200000;
};
