#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Screenshots for reviewers and the fit check: save() writes widget->grab() as
// <dir>/<library>/<Class>.png, or <Class>-<state>.png for a further state of the same class.
// <dir> is KOV_SCREENSHOT_DIR; without it KOV_FIT_DIR, which ctest gives every widget test
// (build/tests/screenshots); without either it does nothing and returns true.
//
// With each picture it checks that the widget shows all it holds: a visible label, button,
// check box, radio button, progress bar, group box title or horizontal header section whose
// text does not fit the room its style gives it (elided text included), a visible child that
// lies partly outside its window or its parent, and a header section past the right edge of a
// view without a horizontal scroll bar, at the size the test gave the widget. A dialog or main
// window also needs room for its title in the window manager's title bar (the title's width in
// the application font and 100 px for the bar's icon and buttons) and keeps its buttons and
// boxes more than 4 px off its bottom and right edges. Each problem makes one row of
// <dir>/<library>/fit-report.txt ("<picture>  <widget>  <what>"). The report holds the rows of
// the latest save of each picture; several test programs may write one folder's report at once.
// A row that FitAccepted.txt (beside this file) lists is written with the prefix "accepted: "
// and its reason; any other row fails the running test function.
namespace Screenshot {

// The class name is the widget's meta-object class name; returns whether the file was written.
bool save(QWidget *widget, const QString &library, const QString &state = QString());
// The path save() writes to; empty without a folder.
QString path(const QString &library, const QString &className, const QString &state = QString());

// The rows the fit check finds in widget, in the report's form without the picture.
QStringList fitProblems(QWidget *widget);

} // namespace Screenshot
