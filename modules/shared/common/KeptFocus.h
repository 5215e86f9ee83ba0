#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// The focus of a widget disabled for a while (a table under a placeholder, a region tree while
// a city loads): Qt hands it to the next widget, and it comes back once the widget is enabled,
// unless the user moved it on meanwhile. The focus counted is the window's, which stays with
// the widget while a dialog opened over it is active.
class KeptFocus : public QObject
{
    Q_OBJECT

public:
    // Disables widget, remembering where its focus went when it had it.
    static void disable(QWidget *widget);
    // Whether the focus of widget is where disable() sent it, or still in widget; forgets it.
    // False when widget did not have the focus.
    static bool unmoved(QWidget *widget);
    // Enables widget and gives it the focus back when it is unmoved.
    static void enable(QWidget *widget);
    // Whether widget, or a widget inside it, has its window's focus.
    static bool isIn(const QWidget *widget);

private:
    explicit KeptFocus(QWidget *widget);

    static KeptFocus *of(const QWidget *widget);

    QPointer<QWidget> m_wentTo;
};
