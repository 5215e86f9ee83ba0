#pragma once

// Whether the calling thread was asked to stop (QThread::requestInterruption): the readers of a
// reply look at it, so that a pass stopped as the user signs off reads no further. Apart from
// QThread, whose header's keywords the reply reader's names would meet.
class StopAsked
{
public:
    static bool here();
};
