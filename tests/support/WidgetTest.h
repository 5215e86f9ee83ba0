#pragma once

#include "TestResources.h"

#include <QApplication>
#include <QFont>
#include <QSize>
#include <QtTest>

// main() of a widget test (kov_add_test ... GUI): a QApplication on the offscreen platform
// (set by ctest; forced here when no platform is given), a font that holds the Chinese
// texts, and the program's look: its resource file, style sheet and Qt's Chinese texts. A
// screenshot run fails the test when a saved picture shows a clipped widget (Screenshot).
namespace WidgetTest {

// The room the main window (fixed at 1024 x 720) gives what a test builds alone, so that its
// pictures and fit checks show what the user sees (tst_MainWindow checks them): a module page;
// a tab of the number-check and anti-abuse pages; the upload list and the task monitor that
// share their first tab.
constexpr QSize PageSize(1024, 647);
constexpr QSize CheckTabSize(715, 565);
constexpr QSize UploadListSize(715, 170);
constexpr QSize MonitorSize(715, 395);

inline void prepare()
{
    QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
    if (!TestResources::applyProgramLook())
        qWarning("The program's resources, style sheet or Qt's Chinese texts are missing.");
}

} // namespace WidgetTest

#define KOV_WIDGET_TEST_MAIN(TestObject) KOV_WIDGET_TEST_MAIN_WITH_CHILD(TestObject, nullptr)

// The same; started with "--child" and further arguments, the program runs
// child(those arguments) instead of the tests and ends with its result: a process of its own
// for a step that takes what a process has once (the database connection).
#define KOV_WIDGET_TEST_MAIN_WITH_CHILD(TestObject, child)                                    \
    int main(int argc, char *argv[])                                                          \
    {                                                                                         \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                   \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                          \
        QApplication::setAttribute(Qt::AA_Use96Dpi, true);                                    \
        QApplication app(argc, argv);                                                         \
        WidgetTest::prepare();                                                                \
        int (*const runChild)(const QStringList &) = child;                                   \
        if (runChild && app.arguments().value(1) == QLatin1String("--child"))                 \
            return runChild(app.arguments().mid(2));                                          \
        TestObject test;                                                                      \
        QTEST_SET_MAIN_SOURCE_PATH                                                            \
        return QTest::qExec(&test, argc, argv);                                               \
    }
