#pragma once

// What an import reads (ImportProxy::setBuildType). Any other value reads nothing.
enum NumberBuildType {
    // Paths of number files: a line is a number when the whole line is one.
    NumberBuildFromNumberFile = 1,
    // Paths of free-text files: every number found in a line.
    NumberBuildFromTextFile = 2,
    // The texts themselves (pasted text): every number found in a line.
    NumberBuildFromText = 3
};
