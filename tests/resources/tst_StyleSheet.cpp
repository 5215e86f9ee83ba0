#include <Screenshot.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>

namespace {

// The look Qt's theme of a plain X session gives: dialog buttons with icons.
class ButtonIconStyle : public QProxyStyle
{
public:
    ButtonIconStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

// What the program's style sheet gives every dialog.
class tst_StyleSheet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dialogButtonsCarryNoIcons();
    void messageBoxesAreAtLeast300Wide_data();
    void messageBoxesAreAtLeast300Wide();
};

void tst_StyleSheet::initTestCase()
{
    auto *style = new ButtonIconStyle;
    QCOMPARE(style->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons, nullptr, nullptr, nullptr), 1);
    QApplication::setStyle(style);
}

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

    QMessageBox box(QMessageBox::Icon(icon), QStringLiteral("提示"), text, QMessageBox::StandardButtons(buttons));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box, TestBound::remainingMs()));
    QVERIFY2(box.width() >= 300, qPrintable(QString::number(box.width())));
    // The width comes from the button box: its buttons keep their room.
    const QStringList rows = Screenshot::fitProblems(&box);
    QVERIFY2(rows.isEmpty(), qPrintable(rows.join(QLatin1Char('\n'))));
}

KOV_WIDGET_TEST_MAIN(tst_StyleSheet)
#include "tst_StyleSheet.moc"
