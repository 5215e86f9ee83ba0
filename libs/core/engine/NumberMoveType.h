#pragma once

// What NumberMoveProxy moves.
enum NumberMoveType {
    // Every number, and every segment even without numbers.
    NumberMoveAll = 0,
    // The numbers that every expression of a list matches as a whole.
    NumberMoveByRegexp = 1,
    // The numbers within an inclusive range, compared as text.
    NumberMoveByRange = 2
};
