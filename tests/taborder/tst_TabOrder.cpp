#include "TabRow.h"

#include <DbTestFixture.h>
#include <DialogAnswerer.h>
#include <TestBound.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QSet>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// More stops than any page has: a walk that does not come back by then circles elsewhere.
constexpr int kMaxStops = 120;

// The class of the nearest form or dialog of our own that holds widget.
QString formOf(const QWidget *widget)
{
    for (const QWidget *above = widget->parentWidget(); above; above = above->parentWidget()) {
        const QString name = QString::fromLatin1(above->metaObject()->className());
        if (!name.startsWith(QLatin1Char('Q')))
            return name.section(QStringLiteral("::"), -1);
    }
    return QString();
}

// A widget as the rows name it: its object name, after its form's class where two widgets of
// the window share the name; a part Qt makes inside a named widget (the bar of a tab widget,
// the editor of a spin box) by that widget, an unnamed button by its named parent and its text.
QString focusName(const QWidget *widget)
{
    const QString own = widget->objectName();
    if (!own.isEmpty() && !own.startsWith(QLatin1String("qt_"))) {
        if (widget->window()->findChildren<QWidget *>(own).size() > 1)
            return formOf(widget) + QLatin1Char('/') + own;
        return own;
    }
    const QWidget *parent = widget->parentWidget();
    const QString base = parent ? focusName(parent) : QString::fromLatin1(widget->metaObject()->className());
    const auto *button = qobject_cast<const QAbstractButton *>(widget);
    if (button && !button->text().isEmpty())
        return base + QLatin1Char('/') + button->text();
    return base;
}

// Presses Tab (Shift+Tab) on widget until the focus leaves it: once, or, in a date edit,
// which passes Tab from one section to the next first, once for each section, and in a web
// panel, which passes it from one link to the next, once for each link and once more.
QWidget *pressTab(QWidget *widget, bool backwards)
{
    const auto *dateEdit = qobject_cast<const QDateTimeEdit *>(widget);
    const int presses = dateEdit ? dateEdit->sectionCount() : widget->inherits("QWebView") ? kMaxStops : 1;
    for (int press = 0; press < presses && QApplication::focusWidget() == widget; ++press)
        QTest::keyClick(widget, Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
    return QApplication::focusWidget();
}

struct Walk
{
    QStringList names;
    QString fault;
};

// Presses Tab (Shift+Tab backwards) on the focus widget until the focus comes back to where it
// began, naming each widget that takes it on the way. Every stop must be a visible, enabled
// widget of window; the focus must move with each press.
Walk walkTab(QWidget *window, bool backwards)
{
    Walk walk;
    QWidget *const first = QApplication::focusWidget();
    if (!first)
        return walk;
    QSet<QWidget *> seen;
    QWidget *current = first;
    while (walk.names.size() < kMaxStops) {
        const QString name = focusName(current);
        walk.names.append(name);
        if (current->window() != window || !current->isVisible() || !current->isEnabled()) {
            walk.fault = name + QStringLiteral(" takes the focus but is hidden, disabled or elsewhere");
            return walk;
        }
        seen.insert(current);
        QWidget *const next = pressTab(current, backwards);
        if (!next) {
            walk.fault = QStringLiteral("the focus left the window after ") + name;
            return walk;
        }
        if (next == first)
            return walk;
        if (next == current) {
            walk.fault = QStringLiteral("Tab stays in ") + name;
            return walk;
        }
        if (seen.contains(next)) {
            walk.fault = QStringLiteral("the walk circles back to ") + focusName(next) + QStringLiteral(", not to ")
                         + focusName(first);
            return walk;
        }
        current = next;
    }
    walk.fault = QStringLiteral("the walk never comes back to ") + focusName(first);
    return walk;
}

// The chain walked backwards from its first widget.
QStringList backwardsOf(const QStringList &chain)
{
    QStringList reversed = chain.mid(1);
    std::reverse(reversed.begin(), reversed.end());
    reversed.prepend(chain.value(0));
    return reversed;
}

// A row's widget, shown and active, arranged when the row says so (the test function returns
// when that failed).
std::unique_ptr<QWidget> showRow(const TabRow &tabRow)
{
    std::unique_ptr<QWidget> widget(tabRow.build());
    widget->show();
    widget->activateWindow();
    if (!QTest::qWaitForWindowActive(widget.get(), TestBound::remainingMs()))
        QTest::qFail("the row's window never became active", __FILE__, __LINE__);
    else if (tabRow.arrange)
        tabRow.arrange(widget.get());
    return widget;
}

// A test row (row index, name) for each name a table row lists in names; false when none lists
// any.
bool addNamedRows(const QVector<TabRow> &rows, QStringList TabRow::*names, const char *column)
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>(column);
    int added = 0;
    for (int row = 0; row < rows.size(); ++row) {
        for (const QString &name : rows.at(row).*names) {
            QTest::newRow(qPrintable(rows.at(row).name + QLatin1Char(' ') + name)) << row << name;
            ++added;
        }
    }
    return added > 0;
}

QByteArray describe(const QString &what, const Walk &walk, const QStringList &expected)
{
    QString text = what + QStringLiteral(":\n  walked:   ") + walk.names.join(QStringLiteral(", "));
    if (!walk.fault.isEmpty())
        text += QStringLiteral("\n  fault:    ") + walk.fault;
    text += QStringLiteral("\n  expected: ") + expected.join(QStringLiteral(", "));
    return text.toUtf8();
}

} // namespace

class tst_TabOrder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tabFollowsTheScreen_data();
    void tabFollowsTheScreen();
    void enterInAFieldOpensNothing_data();
    void enterInAFieldOpensNothing();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();

private:
    DbTestFixture m_db;
    QVector<TabRow> m_rows;
};

void tst_TabOrder::initTestCase()
{
    QVERIFY(m_db.isOpen());
    m_rows = tabRows();
    QVERIFY(!m_rows.isEmpty());
}

void tst_TabOrder::tabFollowsTheScreen_data()
{
    QTest::addColumn<int>("row");
    for (int row = 0; row < m_rows.size(); ++row)
        QTest::newRow(qPrintable(m_rows.at(row).name)) << row;
}

void tst_TabOrder::tabFollowsTheScreen()
{
    QFETCH(int, row);
    const TabRow &tabRow = m_rows.at(row);
    const std::unique_ptr<QWidget> widget = showRow(tabRow);
    if (QTest::currentTestFailed())
        return;

    const Walk forwards = walkTab(widget.get(), false);
    QVERIFY2(forwards.fault.isEmpty() && forwards.names == tabRow.chain,
             describe(QStringLiteral("Tab"), forwards, tabRow.chain));
    const Walk backwards = walkTab(widget.get(), true);
    const QStringList expectedBack = backwardsOf(tabRow.chain);
    QVERIFY2(backwards.fault.isEmpty() && backwards.names == expectedBack,
             describe(QStringLiteral("Shift+Tab"), backwards, expectedBack));
    widget->close();
}

void tst_TabOrder::enterInAFieldOpensNothing_data()
{
    if (!addNamedRows(m_rows, &TabRow::quietEnter, "field"))
        QSKIP("No dialog of this program has a field to check.");
}

void tst_TabOrder::enterInAFieldOpensNothing()
{
    QFETCH(int, row);
    QFETCH(QString, field);
    const std::unique_ptr<QWidget> dialog = showRow(m_rows.at(row));
    if (QTest::currentTestFailed())
        return;
    auto *edit = dialog->findChild<QLineEdit *>(field);
    QVERIFY2(edit, qPrintable(field));
    edit->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(edit, QStringLiteral("numbers.txt"));

    // A dialog opened by the key runs its own loop, which the answerer ends before the key
    // returns: whatever opened has been seen by then.
    DialogAnswerer answerer;
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(answerer.seenTitles(), QStringList());
    QVERIFY(dialog->isVisible());
}

void tst_TabOrder::enterPressesTheFocusedButton_data()
{
    if (!addNamedRows(m_rows, &TabRow::enterPresses, "button"))
        QSKIP("No dialog of this program has a button to check.");
}

void tst_TabOrder::enterPressesTheFocusedButton()
{
    QFETCH(int, row);
    QFETCH(QString, button);
    const std::unique_ptr<QWidget> widget = showRow(m_rows.at(row));
    if (QTest::currentTestFailed())
        return;

    QAbstractButton *focused = nullptr;
    std::vector<std::unique_ptr<QSignalSpy>> clicks;
    QSignalSpy *focusedClicks = nullptr;
    for (QAbstractButton *candidate : widget->findChildren<QAbstractButton *>()) {
        clicks.push_back(std::make_unique<QSignalSpy>(candidate, &QAbstractButton::clicked));
        if (focusName(candidate) == button) {
            focused = candidate;
            focusedClicks = clicks.back().get();
        }
    }
    QVERIFY2(focused, qPrintable(button));
    focused->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), focused);

    DialogAnswerer answerer;
    QTest::keyClick(focused, Qt::Key_Return);
    QCOMPARE(focusedClicks->count(), 1);
    int total = 0;
    for (const auto &spy : clicks)
        total += spy->count();
    QCOMPARE(total, 1);
}

KOV_WIDGET_TEST_MAIN(tst_TabOrder)
#include "tst_TabOrder.moc"
