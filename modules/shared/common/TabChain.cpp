#include "TabChain.h"

#include <QPointer>
#include <QWidget>

namespace {

// The widgets of part in chain order: part itself, then every widget inside it in the order
// they already have, so that everything inside moves with part: the pages of a tab widget with
// its bar, a web panel that takes the focus only once its page has come with the form holding
// it.
QList<QWidget *> widgetsOf(QWidget *part)
{
    QList<QWidget *> widgets{part};
    for (QWidget *widget = part->nextInFocusChain(); widget != part; widget = widget->nextInFocusChain()) {
        if (part->isAncestorOf(widget))
            widgets.append(widget);
    }
    return widgets;
}

// Qt moves a widget alone only while it takes the focus itself and hands it to no other (it
// moves a button box's buttons, a tab widget's bar with the widget, and leaves a widget that
// takes no focus where it is): for the call each widget takes the focus itself.
class Lent
{
public:
    explicit Lent(QWidget *widget)
        : m_widget(widget)
        , m_policy(widget->focusPolicy())
        , m_proxy(widget->focusProxy())
    {
        if (m_proxy)
            m_widget->setFocusProxy(nullptr);
        if (m_policy == Qt::NoFocus)
            m_widget->setFocusPolicy(Qt::TabFocus);
    }
    ~Lent()
    {
        if (m_policy == Qt::NoFocus)
            m_widget->setFocusPolicy(m_policy);
        if (m_proxy)
            m_widget->setFocusProxy(m_proxy);
    }
    Lent(const Lent &) = delete;
    Lent &operator=(const Lent &) = delete;

private:
    QWidget *m_widget;
    Qt::FocusPolicy m_policy;
    QPointer<QWidget> m_proxy;
};

// Qt also leaves it alone when no widget that takes the focus lies between the two, the
// window's own place included: the window takes the focus for the call too, so that the
// chain read from the window (and from a page once the main window holds it) has second
// after first.
void place(QWidget *first, QWidget *second)
{
    const Lent windowLent(first->window());
    const Lent firstLent(first);
    const Lent secondLent(second);
    QWidget::setTabOrder(first, second);
}

} // namespace

void TabChain::link(const QList<QWidget *> &parts)
{
    QList<QWidget *> widgets;
    for (QWidget *part : parts) {
        for (QWidget *widget : widgetsOf(part)) {
            if (!widgets.contains(widget))
                widgets.append(widget);
        }
    }
    for (int i = 1; i < widgets.size(); ++i)
        place(widgets.at(i - 1), widgets.at(i));
}
