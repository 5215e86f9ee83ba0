#pragma once

#include <QList>

class QWidget;

// The Tab order of what a page or dialog puts together in code (forms added to its layouts,
// widgets it makes), which Qt would otherwise visit in the order they were made or added.
class TabChain
{
public:
    // Tab passes from each part to the next, in the order the screen shows them. A part that
    // takes no focus itself but holds widgets that do (a form, a tool bar, a button box)
    // stands for those, in the order they already have; one that holds none (a web panel
    // that shows nothing yet, a form holding one) takes its place with everything inside it,
    // which is passed over while it takes no focus.
    // Widgets not named keep their order after the last part.
    static void link(const QList<QWidget *> &parts);
};
