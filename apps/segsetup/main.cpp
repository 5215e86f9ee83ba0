/*
 * Starts the base segment installer: it prepares the environment, opens the database connection in
 * the user folder and shows the window with only a title bar asked for. The application then runs
 * until that window closes itself.
 */
#include "MainWindow.h"

#include <common/AppEnvironment.h>
#include <base/QtTranslations.h>
#include <database/KOVDataBase.h>

#include <QApplication>

int main(int argc, char *argv[])
{
    QtTranslations::useChineseDates();
    QApplication application(argc, argv);
    QtTranslations::installChinese();
    const QString programFolder = QCoreApplication::applicationDirPath();
    AppEnvironment::prepare(programFolder);
    // The update runs whether the connection opened or not; it reports its own failures.
    KOVDataBase::createConnection(AppEnvironment::databasePassword(),
                                  AppEnvironment::userFolder(programFolder));

    MainWindow window;
    window.setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    window.show();
    return application.exec();
}
