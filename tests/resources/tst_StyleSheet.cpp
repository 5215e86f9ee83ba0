/*
 * Checks the look the program gives dialogs and focusable widgets, on top of a Fusion-based style
 * that asks for icons on dialog buttons. One test collects the buttons of a button box and a
 * message box and requires that none carries an icon. A data-driven test opens message boxes with
 * various icons, texts and button sets and requires a width of at least 300 px with nothing
 * reported as not fitting. The focus test builds each widget kind through a Build function into a
 * FocusStage, grabs the window, tabs from the stage's line edit to the widget, grabs again, and
 * hands both pictures to Contrast::markFault for each rectangle that must carry a mark.
 * initTestCase runs first and installs the style the other functions rely on.
 */
#include <Contrast.h>
#include <Screenshot.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The look Qt's theme of a plain X session gives: dialog buttons with icons.
class ButtonIconStyle : public QProxyStyle
{
public:
    // QProxyStyle takes ownership of the Fusion base style. Fusion draws the same way on every
    // platform, so the grabbed pictures do not depend on the desktop the tests run on.
    ButtonIconStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // With this hint forced on, the base style alone would put icons on dialog buttons, so a
        // button without one must come from the program's own settings.
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        // Every other hint is Fusion's own answer.
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// A window with a field that holds the focus first and, next in the Tab order, the widget of
// a row.
class FocusStage : public QWidget
{
    Q_OBJECT

public:
    // Tab order follows the order in which widgets join the window. The field joins here, when the
    // layout reparents it, so it comes before whatever a Build adds to the row later.
    FocusStage()
        : m_field(new QLineEdit)
        , m_row(new QHBoxLayout(this))
    {
        m_row->addWidget(m_field);
    }

    QLineEdit *field() const { return m_field; }
    QBoxLayout *row() const { return m_row; }

private:
    // Owned by the stage once the layout has reparented it.
    QLineEdit *m_field;
    // Created with the stage as its parent, which makes it the stage's layout and gives the stage
    // ownership of it.
    QBoxLayout *m_row;
};

// Builds a row's widget into the stage and returns the widget the Tab key reaches.
using Build = QWidget *(*)(QBoxLayout *row);

using Contrast::AllSides;
using Contrast::Left;
using Contrast::Right;
using Contrast::Top;

// Adds widget to the row and returns it with its own type, so callers can go on configuring it. A
// non-null styleClass is stored as the dynamic "class" property, which a style sheet's attribute
// selector can match. A null styleClass leaves the property unset.
template<class Widget>
Widget *placed(QBoxLayout *row, Widget *widget, const char *styleClass = nullptr)
{
    if (styleClass)
        widget->setProperty("class", QLatin1String(styleClass));
    row->addWidget(widget);
    return widget;
}

// Gives every item view the same fixed size, so the rectangles checked for marks do not depend on
// the view's size hint.
QWidget *placedView(QBoxLayout *row, QAbstractItemView *view)
{
    view->setFixedSize(160, 90);
    return placed(row, view);
}

// Returns the tool button rather than the tool bar, because the button is what takes the focus.
// With open set, the button starts checked, so the focused look of both states gets tested.
QWidget *pageButton(QBoxLayout *row, bool open)
{
    // As the main window makes them.
    auto *toolBar = placed(row, new QToolBar);
    toolBar->setIconSize(QSize(64, 36));
    auto *button = new QToolButton;
    button->setIcon(QIcon(QStringLiteral(":/riddle.png")));
    button->setText(QStringLiteral("实号快检"));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setCheckable(true);
    button->setChecked(open);
    button->setFixedWidth(120);
    toolBar->addWidget(button);
    return button;
}

// Moves rect from widget's coordinates into the stage's, because the pictures are grabs of the
// whole stage. For example, a widget at (10, 20) in the stage turns rect (0, 0, 50 × 30) into (10,
// 20, 50 × 30).
QRect rectIn(const QWidget *stage, const QWidget *widget, const QRect &rect)
{
    return rect.translated(widget->mapTo(stage, QPoint()));
}

} // namespace

// Registers the function pointer type so that QTest::addColumn<Build> and QFETCH can carry it
// through the data table.
Q_DECLARE_METATYPE(Build)

// What the program's style sheet gives every dialog and every widget that takes the focus.
class tst_StyleSheet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dialogButtonsCarryNoIcons();
    void messageBoxesAreAtLeast300Wide_data();
    void messageBoxesAreAtLeast300Wide();
    void focusIsMarkedOnEveryKind_data();
    void focusIsMarkedOnEveryKind();
};

// The hint is checked before installing the style, because if the override did not answer 1,
// dialogButtonsCarryNoIcons would pass without proving anything. QApplication takes ownership of
// the style.
void tst_StyleSheet::initTestCase()
{
    auto *style = new ButtonIconStyle;
    QCOMPARE(style->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons, nullptr, nullptr, nullptr), 1);
    QApplication::setStyle(style);
}

// The count of 4 (Ok, Cancel, Yes, No) shows that both boxes made their buttons before the icons
// are checked. A failure names the offending button by its text.
void tst_StyleSheet::dialogButtonsCarryNoIcons()
{
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QMessageBox box(QMessageBox::Question, QStringLiteral("确认"), QStringLiteral("确定进行数据恢复吗？"),
                    QMessageBox::Yes | QMessageBox::No);
    QList<QAbstractButton *> all = buttons.buttons() + box.buttons();
    QCOMPARE(all.size(), 4);
    for (const QAbstractButton *button : qAsConst(all))
        QVERIFY2(button->icon().isNull(), qPrintable(button->text()));
}

// Icons and button flags are stored as int so the columns need no metatype for QMessageBox's
// enums. The test function casts them back.
void tst_StyleSheet::messageBoxesAreAtLeast300Wide_data()
{
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("buttons");

    const int ok = QMessageBox::Ok;
    QTest::newRow("short, no icon") << int(QMessageBox::NoIcon) << "成功！" << ok;
    QTest::newRow("short, icon") << int(QMessageBox::Information) << "数据备份成功！" << ok;
    QTest::newRow("question") << int(QMessageBox::Question) << "确定进行数据恢复吗？"
                              << int(QMessageBox::Yes | QMessageBox::No);
    QTest::newRow("three buttons") << int(QMessageBox::Warning) << "是否保存？"
                                   << int(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QTest::newRow("long text") << int(QMessageBox::Critical)
                               << "上传失败，详细原因：服务器返回的数据格式不正确，请稍后重试，或者联系客服人员处理。" << ok;
}

void tst_StyleSheet::messageBoxesAreAtLeast300Wide()
{
    QFETCH(int, icon);
    QFETCH(QString, text);
    QFETCH(int, buttons);

    // The box lives on the stack, so it is destroyed at the end of each row.
    QMessageBox box(QMessageBox::Icon(icon), QStringLiteral("提示"), text, QMessageBox::StandardButtons(buttons));
    // The width is only settled once the box is laid out and shown, hence the wait for exposure
    // before it is read. The wait is limited by the test's shared time bound.
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box, TestBound::remainingMs()));
    QVERIFY2(box.width() >= 300, qPrintable(QString::number(box.width())));
    // The width comes from the button box: its buttons keep their room.
    const QStringList rows = Screenshot::fitProblems(&box);
    QVERIFY2(rows.isEmpty(), qPrintable(rows.join(QLatin1Char('\n'))));
}

// Each row pairs a Build with the sides that must carry the mark, as Contrast::Side flags. The
// lambdas capture nothing, so they convert to plain function pointers.
void tst_StyleSheet::focusIsMarkedOnEveryKind_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<int>("sides");

    // Every kind of widget the client shows that takes the focus, with every style class of
    // its buttons. A tab's mark leaves its bottom open to the page below it.
    QTest::newRow("button") << Build([](QBoxLayout *row) -> QWidget * {
        return placed(row, new QPushButton(QStringLiteral("查询")));
    }) << int(AllSides);
    QTest::newRow("dialog button") << Build([](QBoxLayout *row) -> QWidget * {
        // Returns the Ok button rather than the box, because the button is what Tab reaches.
        return placed(row, new QDialogButtonBox(QDialogButtonBox::Ok))->button(QDialogButtonBox::Ok);
    }) << int(AllSides);
    QTest::newRow("link") << Build([](QBoxLayout *row) -> QWidget * {
        return placed(row, new QPushButton(QStringLiteral("刷新")), "txt-green");
    }) << int(AllSides);
    QTest::newRow("bold link") << Build([](QBoxLayout *row) -> QWidget * {
        return placed(row, new QPushButton(QStringLiteral("付款")), "txt-green-bold");
    }) << int(AllSides);
    QTest::newRow("blue link") << Build([](QBoxLayout *row) -> QWidget * {
        return placed(row, new QPushButton(QStringLiteral("忘记密码")), "link-newcolor");
    }) << int(AllSides);
    QTest::newRow("red tag") << Build([](QBoxLayout *row) -> QWidget * {
        return placed(row, new QPushButton(QStringLiteral("充值")), "small-red-bg");
    }) << int(AllSides);
    QTest::newRow("big red button") << Build([](QBoxLayout *row) -> QWidget * {
        return placed(row, new QPushButton(QStringLiteral("选择实号")), "big-red-bg");
    }) << int(AllSides);
    QTest::newRow("picture button") << Build([](QBoxLayout *row) -> QWidget * {
        // The size of its table cell.
        auto *button = placed(row, new QPushButton, "imagebutton");
        button->setFixedSize(40, 30);
        return button;
    }) << int(AllSides);
    QTest::newRow("command link") << Build([](QBoxLayout *row) -> QWidget * {
        return placed(row, new QCommandLinkButton(QStringLiteral("生成号码")));
    }) << int(AllSides);
    // The lambda's return type is already QWidget *, so it converts to Build as it stands.
    QTest::newRow("page button") << Build([](QBoxLayout *row) { return pageButton(row, false); })
                                 << int(AllSides);
    QTest::newRow("open page button") << Build([](QBoxLayout *row) { return pageButton(row, true); })
                                        << int(AllSides);
    QTest::newRow("radio button") << Build([](QBoxLayout *row) -> QWidget * {
        return placed(row, new QRadioButton(QStringLiteral("目标号码")));
    }) << int(AllSides);
    QTest::newRow("check box") << Build([](QBoxLayout *row) -> QWidget * {
        return placed(row, new QCheckBox(QStringLiteral("记住密码")));
    }) << int(AllSides);
    QTest::newRow("list") << Build([](QBoxLayout *row) {
        auto *list = new QListWidget;
        list->addItems({QStringLiteral("北京"), QStringLiteral("上海"), QStringLiteral("广州")});
        // A current item is needed: without one, currentIndex() is invalid and the item rectangle
        // checked by the test would be empty.
        list->setCurrentRow(1);
        return placedView(row, list);
    }) << int(AllSides);
    QTest::newRow("table") << Build([](QBoxLayout *row) {
        auto *table = new QTableWidget(4, 2);
        table->setHorizontalHeaderLabels({QStringLiteral("文件名"), QStringLiteral("状态")});
        for (int r = 0; r < table->rowCount(); ++r) {
            table->setItem(r, 0, new QTableWidgetItem(QStringLiteral("号码%1.txt").arg(r)));
            table->setItem(r, 1, new QTableWidgetItem(QStringLiteral("完成")));
        }
        // Same reason as the list: this gives the view a current cell whose rectangle can be
        // checked.
        table->setCurrentCell(1, 0);
        return placedView(row, table);
    }) << int(AllSides);
    QTest::newRow("tree") << Build([](QBoxLayout *row) {
        auto *tree = new QTreeWidget;
        tree->setHeaderLabel(QStringLiteral("号码地区"));
        auto *province = new QTreeWidgetItem(tree, {QStringLiteral("广东")});
        new QTreeWidgetItem(province, {QStringLiteral("广州")});
        new QTreeWidgetItem(tree, {QStringLiteral("北京")});
        // The current item is a parent with a child, so the checked rectangle is a branch row.
        tree->setCurrentItem(province);
        return placedView(row, tree);
    }) << int(AllSides);
    QTest::newRow("tab") << Build([](QBoxLayout *row) -> QWidget * {
        auto *tabs = placed(row, new QTabWidget);
        tabs->addTab(new QWidget, QStringLiteral("上传数据"));
        tabs->addTab(new QWidget, QStringLiteral("下载数据"));
        tabs->setFixedSize(220, 80);
        // Returns the tab bar, which holds the focus. The test then checks only the current tab's
        // rectangle, leaving its bottom side open.
        return tabs->tabBar();
    }) << int(Top | Left | Right);
    QTest::newRow("text field") << Build([](QBoxLayout *row) -> QWidget * {
        return placed(row, new QLineEdit(QStringLiteral("138")));
    }) << int(AllSides);
    QTest::newRow("combo box") << Build([](QBoxLayout *row) -> QWidget * {
        auto *box = placed(row, new QComboBox);
        box->addItems({QStringLiteral("全部号码"), QStringLiteral("目标号码")});
        return box;
    }) << int(AllSides);
    QTest::newRow("spin box") << Build([](QBoxLayout *row) -> QWidget * {
        return placed(row, new QSpinBox);
    }) << int(AllSides);
    QTest::newRow("date") << Build([](QBoxLayout *row) -> QWidget * {
        // A fixed date keeps the picture the same from run to run.
        auto *date = placed(row, new QDateEdit(QDate(2024, 3, 1)));
        date->setDisplayFormat(QStringLiteral("yyyy/M/d"));
        return date;
    }) << int(AllSides);
    QTest::newRow("date with calendar") << Build([](QBoxLayout *row) -> QWidget * {
        auto *date = placed(row, new QDateEdit(QDate(2024, 3, 1)));
        date->setDisplayFormat(QStringLiteral("yyyy/M/d"));
        // This row differs from "date" only in the calendar drop-down button, so that variant's
        // focus look is tested too.
        date->setCalendarPopup(true);
        return date;
    }) << int(AllSides);
    QTest::newRow("text view") << Build([](QBoxLayout *row) -> QWidget * {
        auto *view = placed(row, new QTextBrowser);
        view->setPlainText(QStringLiteral("有效号码总数：100"));
        view->setFixedSize(160, 90);
        return view;
    }) << int(AllSides);
    QTest::newRow("text editor") << Build([](QBoxLayout *row) -> QWidget * {
        auto *editor = placed(row, new QPlainTextEdit(QStringLiteral("13800138000")));
        editor->setFixedSize(160, 90);
        return editor;
    }) << int(AllSides);
}

// Tabbed to, every widget that takes the focus shows a mark all around it (a tab, an item view
// and the view's current item too) that differs from its unfocused look by 3 : 1 and stands out
// 3 : 1 against its fill and its surroundings, and nothing moves or changes size.
void tst_StyleSheet::focusIsMarkedOnEveryKind()
{
    QFETCH(Build, build);
    QFETCH(int, sides);

    // The row's widgets are built into the stage's layout and are destroyed with the stage at the
    // end of the row.
    FocusStage stage;
    QWidget *widget = build(stage.row());
    stage.show();
    // Keyboard focus needs an active window. Without it, setFocus and the Tab press would not move
    // the focus.
    QVERIFY(QTest::qWaitForWindowActive(&stage));
    stage.field()->setFocus();
    QVERIFY(stage.field()->hasFocus());
    // Geometry, size hint and the unfocused picture are taken before Tab, so the comparisons below
    // show what the focus alone changed.
    const QRect geometry = widget->geometry();
    const QSize hint = widget->sizeHint();
    const QImage before = stage.grab().toImage();

    // Tab goes from the field to the next widget in the chain, which is the one the Build
    // returned.
    QTest::keyClick(stage.field(), Qt::Key_Tab);
    QVERIFY(widget->hasFocus());
    const QImage after = stage.grab().toImage();
    // The file name is the data tag with spaces turned into hyphens; for example, "open page
    // button" becomes "open-page-button".
    Screenshot::save(&stage, QStringLiteral("resources"),
                     QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
    QCOMPARE(widget->geometry(), geometry);
    QCOMPARE(widget->sizeHint(), hint);

    QList<QRect> marks;
    // For a tab bar, only the current tab must carry the mark, not the whole bar.
    if (auto *tabBar = qobject_cast<QTabBar *>(widget)) {
        marks << rectIn(&stage, tabBar, tabBar->tabRect(tabBar->currentIndex()));
    } else {
        marks << rectIn(&stage, widget, widget->rect());
    }
    // An item view gets a second rectangle, its current item. visualRect gives it in viewport
    // coordinates, so it is mapped from the viewport rather than from the view.
    if (auto *view = qobject_cast<QAbstractItemView *>(widget))
        marks << rectIn(&stage, view->viewport(), view->visualRect(view->currentIndex()));
    // Every rectangle is checked against the same sides, and the first fault found fails the row
    // with its description.
    for (const QRect &rect : qAsConst(marks)) {
        const QString fault = Contrast::markFault(before, after, rect, sides);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
}

KOV_WIDGET_TEST_MAIN(tst_StyleSheet)
#include "tst_StyleSheet.moc"
