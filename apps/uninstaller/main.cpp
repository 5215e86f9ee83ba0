#include "AppIcon.h"
#include "CKOVSetupApp.h"

#include <base/QtTranslations.h>

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QtTranslations::installChinese();
    QApplication::setApplicationName(QStringLiteral("KOVUninstall"));
    QApplication::setApplicationVersion(QStringLiteral("2.0.0.1"));
    QApplication::setWindowIcon(AppIcon::icon());

    CKOVSetupApp app(QApplication::applicationFilePath());
    app.InitInstance();
    return 0;
}
