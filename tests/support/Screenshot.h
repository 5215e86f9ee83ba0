#pragma once

#include <QString>

class QWidget;

// Screenshots for reviewers: when KOV_SCREENSHOT_DIR names a folder, save() writes
// widget->grab() as <dir>/<library>/<Class>.png, or <Class>-<state>.png for a further state
// of the same class. Without the variable it does nothing and returns true.
namespace Screenshot {

// The class name is the widget's meta-object class name; returns whether the file was written.
bool save(QWidget *widget, const QString &library, const QString &state = QString());
// The path save() writes to; empty without KOV_SCREENSHOT_DIR.
QString path(const QString &library, const QString &className, const QString &state = QString());

} // namespace Screenshot
