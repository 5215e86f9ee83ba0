#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Screenshots for reviewers: when KOV_SCREENSHOT_DIR names a folder, save() writes
// widget->grab() as <dir>/<library>/<Class>.png, or <Class>-<state>.png for a further state
// of the same class. Without the variable it does nothing and returns true.
//
// With each picture it checks that the widget shows all it holds: a visible label, button,
// check box, radio button, progress bar, group box title or horizontal header section whose
// text does not fit the room its style gives it (elided text included), and a visible child
// that lies partly outside its window or its parent, each make one row of
// <dir>/<library>/fit-report.txt ("<picture>  <widget>  <what>"). The report holds the rows of
// the latest save of each picture; several test programs may write one folder's report at once.
// A row the test has not accepted fails the running test function.
namespace Screenshot {

// The class name is the widget's meta-object class name; returns whether the file was written.
bool save(QWidget *widget, const QString &library, const QString &state = QString());
// The path save() writes to; empty without KOV_SCREENSHOT_DIR.
QString path(const QString &library, const QString &className, const QString &state = QString());

// Accepts the rows that name widget (its object name, or "<parent>/<Class>" for a widget
// without one) for the rest of the test program: the report writes them with the prefix
// "accepted: " and the reason, and they fail nothing.
void accept(const QString &widget, const QString &reason);

// The rows the fit check finds in widget, in the report's form without the picture.
QStringList fitProblems(QWidget *widget);

} // namespace Screenshot
