#pragma once

// What FileCompare writes.
enum FileCompareType {
    // The common numbers of two files, and both files' remaining numbers in one more file.
    FileCompareIntoTwoFiles = 0,
    // The common numbers of two files, and each file's remaining numbers in a file of its own.
    FileCompareIntoThreeFiles = 1,
    // Every number of every file in one file.
    FileCompareIntegrate = 2
};
