#pragma once

#include <TestBound.h>

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

// A tab in an active window beside a line edit the user may be typing into: where the focus
// is before a redraw of the tab's table, and where it is after.
class FocusBeside
{
public:
    // Where the focus is when the redraw comes.
    enum Place {
        // In the table, on a row the user chose.
        InTable,
        // In the line edit beside the shown tab.
        Beside,
        // In the line edit; the tab is hidden, as a page or tab the user left.
        BesideHidden,
    };

    explicit FocusBeside(QWidget *tab)
        : m_tab(tab)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(tab);
        other = new QLineEdit;
        layout->addWidget(other);
    }

    ~FocusBeside()
    {
        // The tab belongs to the test.
        m_tab->setParent(nullptr);
    }

    // Shows the window, active; false when it did not become active.
    bool show()
    {
        window.show();
        return QTest::qWaitForWindowActive(&window, TestBound::remainingMs());
    }

    // Puts the focus at place: the table's on the row the caller made current already.
    bool put(Place place, QWidget *table)
    {
        if (place == BesideHidden)
            m_tab->hide();
        (place == InTable ? table : static_cast<QWidget *>(other))->setFocus(Qt::TabFocusReason);
        return QApplication::focusWidget() == (place == InTable ? table : static_cast<QWidget *>(other));
    }

    // Where the focus should be after a redraw: a redraw by the user focuses a shown table;
    // any other leaves the focus where it was.
    QWidget *expected(Place place, bool byUser, QWidget *table) const
    {
        if (place == InTable || (byUser && place == Beside))
            return table;
        return other;
    }

    QWidget window;
    QLineEdit *other;

private:
    QWidget *m_tab;
};
