#pragma once

// What NumberProcessorProxy does after joining equal segments. Any other value does nothing
// more: the result is the merged copy.
enum NumberProcessType {
    // Every number in ascending order, repeats kept.
    NumberProcessSort = 0,
    // Every number once, in ascending order.
    NumberProcessRemoveDuplicate = 1,
    // Without the numbers of the black list.
    NumberProcessRemoveBlackList = 2,
    // The pages' value for the shuffle, which NumberOutOrder runs; the processor does nothing.
    NumberProcessOutOrder = 3,
    // Without invalid segments, suffixes that are not 4 digits, and segments left empty.
    NumberProcessRemoveNotPhone = 4
};
