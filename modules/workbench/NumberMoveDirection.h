#pragma once

// Which way the workbench moves numbers between its two lists.
enum NumberMoveDirection {
    // From the target list up into the source list (the "↑" buttons).
    MoveTargetToSource = 0,
    // From the source list down into the target list (the "↓" buttons).
    MoveSourceToTarget = 1
};
