/*
 * Starts the client in a fixed order: dates and translations, then the environment, then the
 * single-instance lock and the database, resource and machine-identity steps. Any of those steps
 * failing ends the run quietly with 0. Only after them are the kept-files object made, the splash
 * shown and the version checked, and the version check may also end the run. Otherwise the main
 * window opens, the splash gives way to it, kept files are returned with the window as parent, and
 * the event loop runs.
 */
#include "KeptFilesTelling.h"
#include "Launcher.h"

#include <core/engine/HugePages.h>
#include <mainwindow/MainWindow.h>
#include <win/SingleInstanceLock.h>
#include <database/KOVDataBase.h>
#include <base/QtTranslations.h>

#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <QSplashScreen>

int main(int argc, char *argv[])
{
    QtTranslations::useChineseDates();
    HugePages::restartWithHugePages(argv);
    QApplication application(argc, argv);
    QtTranslations::installChinese();
    const QString programFolder = QCoreApplication::applicationDirPath();
    Launcher::setUpEnvironment(programFolder);

    // Held for the life of the process.
    SingleInstanceLock lock(QStringLiteral("Halvane"));
    // The || chain stops at the first step that fails, so a second instance never prepares
    // databases or loads resources.
    if (!Launcher::ensureSingleInstance(lock) || !Launcher::prepareDatabases(programFolder)
        || !Launcher::loadResources(programFolder) || !Launcher::ensureMachineIdentity())
        return 0;
    // Takes back what killed exports left published, before anything signs in.
    KeptFilesTelling keptFiles;
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/kov.ico")));

    QSplashScreen *splash = Launcher::showSplash();
    Launcher::refreshConfiguration();
    const bool testMode = Launcher::isTestMode(QCoreApplication::arguments());
    if (Launcher::checkVersion(testMode, splash, programFolder) == Launcher::VersionDecision::Quit) {
        delete splash;
        return 0;
    }

    MainWindow window(testMode);
    window.setWindowTitle(KOVDataBase::getProductName());
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    window.move(Launcher::placement(available, window.size()));
    window.show();
    splash->finish(&window);
    delete splash;
    Launcher::returnKeptFiles(keptFiles, &window);
    return application.exec();
}
