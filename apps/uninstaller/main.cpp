#include "AppIcon.h"
#include "CKOVSetupApp.h"

#include <base/QtTranslations.h>

#include <QApplication>

int main(int argc, char *argv[])
{
    QtTranslations::useChineseDates();
    QApplication application(argc, argv);
    QtTranslations::installChinese();
    QApplication::setApplicationName(QStringLiteral("KOVUninstall"));
    QApplication::setApplicationVersion(QStringLiteral("2.0.0.1"));
    QApplication::setWindowIcon(AppIcon::icon());
    // Its boxes' buttons without Qt's own icons, as the client's: a plain X session adds them.
    application.setStyleSheet(QStringLiteral("QDialogButtonBox { dialogbuttonbox-buttons-have-icons: 0; }"));

    CKOVSetupApp app(QApplication::applicationFilePath());
    app.InitInstance();
    return 0;
}
