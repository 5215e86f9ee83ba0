#pragma once

#include "kovcore_global.h"

#include <QRegExp>

// The fixed patterns that decide what counts as a mobile number, a segment, a suffix, the
// numbers of each carrier and the pretty-number endings users filter for.
//
// Every getter builds a new case-sensitive QRegExp (default syntax) on each call, so any
// thread may call them. Numbers are tested as their 11-character text, segments as their
// 7-character text and suffixes as their 4-character text. Character classes written with
// "|" between digits also admit "|" itself; on digit texts they mean the listed digits only.
class KOVCORE_EXPORT NumberReg
{
public:
    NumberReg() = default;

    // A mobile number: allowed 3-digit prefix and 8 more digits; unanchored, so a search
    // finds numbers inside longer texts.
    static QRegExp getCellPhoneReg();
    // A run of one to eleven digits.
    static QRegExp getSubStringReg();
    // Carriers, for whole-text tests: China Telecom (1349 included), China Unicom,
    // China Mobile (1340 to 1348 included).
    static QRegExp getCTCCReg();
    static QRegExp getCUTCReg();
    static QRegExp getCMCCReg();
    // A valid 7-digit segment (as the mobile prefixes, but not 142 and 143).
    static QRegExp getSegmentReg();
    // One or more digits.
    static QRegExp getNumString();
    // A 4-digit suffix.
    static QRegExp getLastFour();
    // Endings of an 11-digit number: runs rising by one from 0 upward (7, 6, 5 and 4 long).
    static QRegExp getLastABCDEFG();
    static QRegExp getLastABCDEF();
    static QRegExp getLastABCDE();
    static QRegExp getLastABCD();
    // Endings of an 11-digit number: repeated digits and pairs.
    static QRegExp getLastAAA();
    static QRegExp getLastABAB();
    static QRegExp getLastAABB();
    static QRegExp getLastAAAAAA();
    static QRegExp getLastAAAAA();
    static QRegExp getLastAAAA();
    // Single-character validators of the per-position value filter.
    static QRegExp getAnyDigiReg();
    static QRegExp getSecondDigiReg();
    static QRegExp getFirstDigiReg();
    // The virtual operators (170, 171), for whole-text tests.
    static QRegExp getXNTCReg();
};
