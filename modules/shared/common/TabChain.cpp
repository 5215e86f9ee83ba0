#include "TabChain.h"

#include <QPointer>
#include <QWidget>

namespace {

bool takesFocus(const QWidget *widget)
{
    return widget->focusPolicy() != Qt::NoFocus;
}

// A widget that takes no focus but hands it on to one inside it, as a button box to its first
// button: Tab stops where the box sits in the chain, not where its buttons sit.
bool handsFocusOn(const QWidget *widget)
{
    return !takesFocus(widget) && widget->focusProxy() && widget->isAncestorOf(widget->focusProxy());
}

// The widgets part stands for, in chain order: itself when it takes the focus (the bar of a
// tab widget, the editor of a spin box move with it), else the widgets inside it that take or
// hand on the focus and lie in no widget that takes it; part alone when there are none.
QList<QWidget *> stopsOf(QWidget *part)
{
    if (takesFocus(part))
        return {part};
    QList<QWidget *> stops;
    if (handsFocusOn(part))
        stops.append(part);
    for (QWidget *widget = part->nextInFocusChain(); widget != part; widget = widget->nextInFocusChain()) {
        if (!part->isAncestorOf(widget) || !(takesFocus(widget) || handsFocusOn(widget)))
            continue;
        bool inside = false;
        for (QWidget *above = widget->parentWidget(); above != part && !inside; above = above->parentWidget())
            inside = takesFocus(above);
        if (!inside)
            stops.append(widget);
    }
    if (stops.isEmpty())
        stops.append(part);
    return stops;
}

// Qt leaves the order alone while either widget takes no focus: such a widget takes it for
// the call, without handing it on, so that it moves alone.
class Lent
{
public:
    explicit Lent(QWidget *widget)
        : m_widget(widget)
        , m_policy(widget->focusPolicy())
        , m_proxy(widget->focusProxy())
    {
        if (m_policy != Qt::NoFocus)
            return;
        if (m_proxy)
            m_widget->setFocusProxy(nullptr);
        m_widget->setFocusPolicy(Qt::TabFocus);
    }
    ~Lent()
    {
        if (m_policy != Qt::NoFocus)
            return;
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
    QList<QWidget *> stops;
    for (QWidget *part : parts) {
        for (QWidget *stop : stopsOf(part)) {
            if (!stops.contains(stop))
                stops.append(stop);
        }
    }
    for (int i = 1; i < stops.size(); ++i)
        place(stops.at(i - 1), stops.at(i));
}
