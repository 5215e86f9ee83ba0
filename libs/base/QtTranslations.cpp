#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QtGlobal>

namespace QtTranslations {

bool installChinese()
{
    auto *translator = new QTranslator(QCoreApplication::instance());
    // "qt_zh_CN" is the catalogue that pulls in every Qt module's own ("qtbase_zh_CN", ...).
    if (!translator->load(QStringLiteral("qt_zh_CN"),
                          QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

void useChineseDates()
{
    if (!qEnvironmentVariableIsEmpty("LC_ALL"))
        return;
    // Qt reads the system locale from the environment once, on first use, and keeps it for the
    // life of the process. The variable is there only for that reading: the C library's own
    // locale, set up by the application object, and every program the client starts see the
    // environment the client was started with.
    const bool had = qEnvironmentVariableIsSet("LC_TIME");
    const QByteArray user = qgetenv("LC_TIME");
    qputenv("LC_TIME", "zh_CN.UTF-8");
    QLocale::system();
    if (had)
        qputenv("LC_TIME", user);
    else
        qunsetenv("LC_TIME");
}

} // namespace QtTranslations
