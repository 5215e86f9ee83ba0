#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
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
    if (qEnvironmentVariableIsEmpty("LC_ALL"))
        qputenv("LC_TIME", "zh_CN.UTF-8");
}

} // namespace QtTranslations
