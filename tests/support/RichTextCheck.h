#pragma once

#include <QString>
#include <QStringList>

class DialogAnswerer;
class QWidget;

// Finds what shows server text as markup: every visible QLabel (message boxes included, their
// text is a label) whose text holds one of the markers raw and which Qt renders as rich text;
// the tool tips of visible widgets and of the cells of visible item views, which Qt renders
// by the same rule; and visible text views whose document holds a link or a picture. A value
// shown as plain text, or escaped before it was put into markup, passes.
class RichTextCheck
{
public:
    // The markers default to the markup of HostileValues::memo().
    RichTextCheck();
    explicit RichTextCheck(QStringList markers);

    // Object name and text of each offending label under root, or under every top-level
    // widget when root is null.
    QStringList offenders(const QWidget *root = nullptr) const;

    // Checks every dialog that answerer answers, before it goes.
    void watch(DialogAnswerer &answerer);
    // What the watched dialogs and the widgets shown now offend with.
    QStringList findings() const;

private:
    QStringList m_markers;
    QStringList m_found;
};
