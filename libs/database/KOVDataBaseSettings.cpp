/*
 * Reads and writes single named values of sys.config: directories, site and service urls, banners,
 * app and resource names, and four numeric limits. Getters go through readSetting and setters
 * through writeSetting, both keyed by a fixed text. Several keys are only read here. readLimit
 * passes a stored limit through only when it is all ASCII digits and otherwise returns a built-in
 * default.
 */
#include "KOVDataBase.h"

#include "DbOperation_p.h"

#include <QRegularExpression>

namespace {

// Keys are fixed texts of this file, so they go into the statements literally.
QString readSetting(const char *key)
{
    DbOperation op;
    // The key is pasted between single quotes, so a key must hold no quote; the value is whatever
    // op.text reads for it.
    return op.text(QStringLiteral("select value from sys.config where name='%1'")
                       .arg(QLatin1String(key)));
}

// Every row of the key goes (a delivered file may hold duplicates), so exactly one remains.
// All or nothing: a delete whose insert failed would lose the stored value.
bool writeSetting(const char *key, const QString &value)
{
    return DbOperation::writeWhole(QStringLiteral("sys.config"), [&](DbOperation &op) {
        // Both statements run in one write, so the old rows go only if the new one is inserted.
        return op.exec(QStringLiteral("delete from sys.config where name='%1'").arg(QLatin1String(key)))
               && op.exec(QStringLiteral("insert into sys.config values('%1',?)").arg(QLatin1String(key)), {value});
    });
}

// Callers convert the limits to integers: only plain ASCII digits pass, anything else
// (blanks, signs, decimal points, full-width digits) gives the default.
QString readLimit(const char *key, const char *defaultValue)
{
    // Example: "1000" passes; " 1000", "-5", "1e3" and "" all give the default, since at least one
    // digit and nothing else is needed.
    static const QRegularExpression digits(QStringLiteral("\\A[0-9]+\\z"));
    const QString value = readSetting(key);
    // The value stays text; only its form is checked, not its size.
    return digits.match(value).hasMatch() ? value : QString::fromLatin1(defaultValue);
}

} // namespace

QString KOVDataBase::getImportDir()
{
    return readSetting("import_dir");
}

bool KOVDataBase::updateImportDir(const QString &value)
{
    return writeSetting("import_dir", value);
}

QString KOVDataBase::getExportDir()
{
    return readSetting("export_dir");
}

bool KOVDataBase::updateExportDir(const QString &value)
{
    return writeSetting("export_dir", value);
}

QString KOVDataBase::getRiddleUrl()
{
    return readSetting("riddle_url");
}

bool KOVDataBase::updateRiddleUrl(const QString &value)
{
    return writeSetting("riddle_url", value);
}

QString KOVDataBase::getWebsiteTitle()
{
    return readSetting("website_title");
}

bool KOVDataBase::updateWebsiteTitle(const QString &value)
{
    return writeSetting("website_title", value);
}

QString KOVDataBase::getWebsiteUrl()
{
    return readSetting("website_url");
}

bool KOVDataBase::updateWebsiteUrl(const QString &value)
{
    return writeSetting("website_url", value);
}

QString KOVDataBase::getHelpmeUrl()
{
    return readSetting("helpme_url");
}

bool KOVDataBase::updateHelpmeUrl(const QString &value)
{
    return writeSetting("helpme_url", value);
}

QString KOVDataBase::getLocalBannerBottomAd()
{
    // Reads the key updateBannerBottomAd writes; each getter and setter pair must name the same
    // key.
    return readSetting("banner_bottomad");
}

bool KOVDataBase::updateBannerBottomAd(const QString &value)
{
    return writeSetting("banner_bottomad", value);
}

QString KOVDataBase::getLocalBannerTopAd()
{
    return readSetting("banner_topad");
}

bool KOVDataBase::updateBannerTopAd(const QString &value)
{
    return writeSetting("banner_topad", value);
}

QString KOVDataBase::getLocalBannerAd()
{
    return readSetting("banner_ad");
}

bool KOVDataBase::updateBannerAd(const QString &value)
{
    return writeSetting("banner_ad", value);
}

QString KOVDataBase::getDefaultNumchkCorp()
{
    return readSetting("default_numchk_corp");
}

bool KOVDataBase::updateDefaultNumchkCorp(const QString &value)
{
    return writeSetting("default_numchk_corp", value);
}

QString KOVDataBase::getAppHash()
{
    // Stored and returned as given; nothing here checks its form.
    return readSetting("apphash");
}

bool KOVDataBase::updateAppHash(const QString &value)
{
    return writeSetting("apphash", value);
}

QString KOVDataBase::getSSOPayUrl()
{
    return readSetting("sso_pay_url");
}

bool KOVDataBase::updateSSOPayUrl(const QString &value)
{
    return writeSetting("sso_pay_url", value);
}

QString KOVDataBase::getSSOAccountUrl()
{
    return readSetting("sso_account_url");
}

bool KOVDataBase::updateSSOAccountUrl(const QString &value)
{
    return writeSetting("sso_account_url", value);
}

QString KOVDataBase::getSSORegUrl()
{
    return readSetting("sso_reg_url");
}

bool KOVDataBase::updateSSORegUrl(const QString &value)
{
    return writeSetting("sso_reg_url", value);
}

QString KOVDataBase::getAppName()
{
    return readSetting("app_name");
}

QString KOVDataBase::getAuthCodeSyspara()
{
    return readSetting("authcode_syspara");
}

QString KOVDataBase::getAuthCodeUrl()
{
    return readSetting("authcode_url");
}

QString KOVDataBase::getAuthCodeSrvtime()
{
    return readSetting("authcode_srvtime");
}

QString KOVDataBase::getAuthCodeSeg()
{
    return readSetting("authcode_seg");
}

QString KOVDataBase::getDataConfigUrl()
{
    return readSetting("dataconfig_url");
}

QString KOVDataBase::getAppConfigUrl()
{
    return readSetting("appconfig_url");
}

QString KOVDataBase::getAuthCodeEncrpt()
{
    return readSetting("authcode_encrypt");
}

QString KOVDataBase::getSSOHost()
{
    return readSetting("sso_host");
}

QString KOVDataBase::getVornHost()
{
    return readSetting("vorn_host");
}

QString KOVDataBase::getUpdateAppName()
{
    return readSetting("appupdate_name");
}

QString KOVDataBase::getResourceName()
{
    return readSetting("resource_name");
}

QString KOVDataBase::getQssName()
{
    return readSetting("qss_name");
}

QString KOVDataBase::getSplashImageName()
{
    return readSetting("splashimage_name");
}

QString KOVDataBase::getSplashTextColor()
{
    return readSetting("splashtext_color");
}

QString KOVDataBase::getLocalCachePath()
{
    return readSetting("cache_path");
}

QString KOVDataBase::getJSJCpnumMaxSize()
{
    // Example: stored "2000" is returned as is; "2,000" or an absent key gives "500000".
    return readLimit("JSJCpnumMaxSize", "500000");
}

QString KOVDataBase::getJSJCpnumMinSize()
{
    return readLimit("JSJCpnumMinSize", "1000");
}

QString KOVDataBase::getJSJCmonthMaxNumFree()
{
    // The free and paid monthly limits are separate keys with separate defaults.
    return readLimit("JSJCmonthMaxNum_free", "100000");
}

QString KOVDataBase::getJSJCmonthMaxNumPay()
{
    return readLimit("JSJCmonthMaxNum_pay", "10000000");
}
