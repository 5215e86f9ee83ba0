#pragma once

#include <WidgetTest.h>

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <QVector>
#include <QWidget>

#include <functional>

// A page or dialog whose Tab chain the test walks: built as its module's tests build it, shown,
// arranged (a tab chosen, a part unfolded), then walked from the widget that has the focus.
struct TabRow
{
    QString name;
    // Makes the widget, not yet shown; the test owns it.
    std::function<QWidget *()> build;
    // The object names of the widgets that take the focus, in Tab order, from the first one;
    // empty when nothing may take it.
    QStringList chain;
    // Runs after the widget is shown, before the walk (optional).
    std::function<void(QWidget *)> arrange = {};
    // Fields where Enter, after a typed text (a path), does nothing else: no dialog opens (no
    // file chooser above all) and the dialog stays open.
    QStringList quietEnter = {};
    // Buttons, named as in chain, that Enter presses when they have the focus: that button,
    // once, and no other (whatever the press opens is rejected).
    QStringList enterPresses = {};
};

// The rows of one test program, one program per module, as the modules' hidden classes share
// names. Called once the databases are open.
QVector<TabRow> tabRows();

namespace TabRows {

// The object names of a chain, separated by white space (one line of text per screen row).
inline QStringList chain(const char *names)
{
    return QString::fromUtf8(names).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

template <typename Widget>
std::function<QWidget *()> make()
{
    return [] { return new Widget; };
}

// A page at the size the main window gives it.
template <typename Page>
std::function<QWidget *()> makePage()
{
    return [] {
        auto *page = new Page;
        page->resize(WidgetTest::PageSize);
        return page;
    };
}

// Chooses a tab of the tab widget named tabs, the focus on its bar, as after a click on the tab.
inline std::function<void(QWidget *)> showTab(const QString &tabs, int index)
{
    return [tabs, index](QWidget *widget) {
        auto *tabWidget = widget->findChild<QTabWidget *>(tabs);
        tabWidget->setCurrentIndex(index);
        tabWidget->setFocus(Qt::MouseFocusReason);
    };
}

// The four tabs of a number-check page (the number check's and the anti-abuse check's):
// named page, its fee form fee and its charge form charge.
template <typename Page>
QVector<TabRow> checkPageRows(const QString &page, const QString &fee, const QString &charge)
{
    const QString tabs = QStringLiteral("tabWidget");
    const auto query = [](const QString &form) {
        return QStringList{QStringLiteral("tabWidget"), form + QStringLiteral("/dateEditStart"),
                           form + QStringLiteral("/dateEditEnd"),
                           form + QStringLiteral("/pushButtonQuery"),
                           QStringLiteral("pushButtonLogin")};
    };
    return {
        {page, makePage<Page>(),
         chain("pushButtonLogin "
               "tabWidget "
               "checkBox pushButtonAddFile pushButtonDel")},
        {page + QStringLiteral(" 下载数据"), makePage<Page>(),
         chain("tabWidget "
               "checkBoxAll radioButtonAll pushButtonDownload "
               "pushButtonLogin"), showTab(tabs, 1)},
        {page + QStringLiteral(" 费用查询"), makePage<Page>(), query(fee), showTab(tabs, 2)},
        {page + QStringLiteral(" 充值查询"), makePage<Page>(), query(charge), showTab(tabs, 3)},
    };
}

} // namespace TabRows
