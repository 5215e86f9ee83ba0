#pragma once

#include <QString>

// The local verification codes of the account dialogs: four digits "0000" to "9998" drawn
// from a generator seeded with the current second x 1000 + millisecond, so two codes drawn
// in the same millisecond are equal.
class ValidateCode
{
public:
    static quint32 currentSeed();
    static QString fromSeed(quint32 seed);
    static QString generate() { return fromSeed(currentSeed()); }
};
