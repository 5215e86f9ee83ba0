/*
 * Stores and reads what a server delivers into the sys schema: text and page ads, carrier
 * prefixes, client configurations, per-service parameters and config server urls. Each update
 * replaces a whole set inside one DbOperation::writeWhole: the whole table, one service's rows, or
 * the config_url rows of sys.config. Readers open one DbOperation per call; readPairs turns a
 * two-column select into a map, readText returns a single value.
 */
#include "KOVDataBase.h"

#include "DbOperation_p.h"

namespace {

// notice_url of the client configuration "default": a bare host name. A setting, so an
// installation can name its own site; the default is used while no row holds one.
const char kNoticeHostKey[] = "default_notice_host";
// Used while sys.config holds no default_notice_host value, or only an empty one.
const char kNoticeHostDefault[] = "localhost";

// Replaces a whole two-column table by the map, one row per entry in key order: all or nothing.
bool replaceTable(const QString &table, const QMap<QString, QString> &map)
{
    // The insert names no columns, so the table must have exactly two, key first; an empty map
    // leaves it empty.
    const QString name = QStringLiteral("sys.") + table;
    return DbOperation::writeWhole(name, [&](DbOperation &op) {
        if (!op.exec(QStringLiteral("delete from ") + name))
            return false;
        if (map.isEmpty())
            return true;
        QVariantList keys;
        QVariantList values;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            keys.append(it.key());
            values.append(it.value());
        }
        // Keys and values are two bound columns of one batch, a row per map entry.
        return op.execBatch(QStringLiteral("insert into %1 values(?,?)").arg(name), {keys, values});
    });
}

// First column -> second column of every row; a later row of a key replaces an earlier one.
QMap<QString, QString> readPairs(const QString &sql, const QVariantList &values = {})
{
    // A failed query gives an empty map; no row is an error.
    DbOperation op;
    QMap<QString, QString> map;
    if (op.exec(sql, values)) {
        while (op.query().next())
            map.insert(op.query().value(0).toString(), op.query().value(1).toString());
    }
    return map;
}

QString readText(const QString &sql)
{
    DbOperation op;
    return op.text(sql);
}

} // namespace

bool KOVDataBase::updateTextAd(const QMap<QString, QString> &ads)
{
    return replaceTable(QStringLiteral("ad"), ads);
}

bool KOVDataBase::updatePageAd(const QMap<QString, QString> &ads)
{
    return replaceTable(QStringLiteral("page_ad"), ads);
}

bool KOVDataBase::updateCorpPrefix(const QMap<QString, QString> &prefixes)
{
    return replaceTable(QStringLiteral("corp_prefix"), prefixes);
}

bool KOVDataBase::updateClientConfig(const QMap<QString, QStringList> &configs,
                                     const QString &defaultHost, const QString &defaultPort)
{
    return DbOperation::writeWhole(QStringLiteral("sys.client_config"), [&](DbOperation &op) {
        // The key is a fixed text of this file, pasted between quotes.
        QString noticeHost = op.text(QStringLiteral("select value from sys.config where name='%1'")
                                         .arg(QLatin1String(kNoticeHostKey)));
        if (noticeHost.isEmpty())
            noticeHost = QLatin1String(kNoticeHostDefault);

        // The first row is id "default", name "default", the notice host and the given host and
        // port; one row per config follows.
        QList<QVariantList> columns{{QStringLiteral("default")},
                                    {QStringLiteral("default")},
                                    {noticeHost},
                                    {defaultHost},
                                    {defaultPort}};
        // Example: {"a": ["n", "u"]} adds the row a, n, u, "", "", since QStringList::value past
        // the end gives an empty string.
        for (auto it = configs.cbegin(); it != configs.cend(); ++it) {
            columns[0].append(it.key());
            // A shorter entry is padded: its provider keeps its row, the missing items read empty.
            for (int item = 0; item < 4; ++item)
                columns[item + 1].append(it.value().value(item));
        }
        // Every row of the table goes, then the built rows are inserted in one batch.
        return op.exec(QStringLiteral("delete from sys.client_config"))
               && op.execBatch(QStringLiteral("insert into sys.client_config values(?,?,?,?,?)"), columns);
    });
}

// Only rows of serviceId are replaced; entries with an empty name or value are skipped. If none
// remain, the service's rows are just deleted.
bool KOVDataBase::updateSrvParam(const QString &serviceId, const QMap<QString, QString> &params)
{
    return DbOperation::writeWhole(QStringLiteral("sys.srv_param"), [&](DbOperation &op) {
        QVariantList ids, names, values;
        for (auto it = params.cbegin(); it != params.cend(); ++it) {
            if (it.key().isEmpty() || it.value().isEmpty())
                continue;
            ids.append(serviceId);
            names.append(it.key());
            values.append(it.value());
        }
        return op.exec(QStringLiteral("delete from sys.srv_param where srv_id=?"), {serviceId})
               && (ids.isEmpty()
                   || op.execBatch(QStringLiteral("insert into sys.srv_param values(?,?,?)"), {ids, names, values}));
    });
}

bool KOVDataBase::updateConfigUrls(const QStringList &urls)
{
    return DbOperation::writeWhole(QStringLiteral("sys.config"), [&](DbOperation &op) {
        // Only config_url rows are replaced; other keys of sys.config stay. Urls keep their order,
        // duplicates included.
        if (!op.exec(QStringLiteral("delete from sys.config where name='config_url'")))
            return false;
        if (urls.isEmpty())
            return true;
        QVariantList names;
        QVariantList values;
        for (const QString &url : urls) {
            names.append(QStringLiteral("config_url"));
            values.append(url);
        }
        return op.execBatch(QStringLiteral("insert into sys.config values(?,?)"), {names, values});
    });
}

QMap<QString, QString> KOVDataBase::getLocalTextAds()
{
    // Keyed by url, mapped to its text: one entry per url.
    return readPairs(QStringLiteral("select adurl,adtext from sys.ad "));
}

QMap<QString, QString> KOVDataBase::getLocalPageAds()
{
    return readPairs(QStringLiteral("select ad_id,ad_url from sys.page_ad "));
}

QString KOVDataBase::getZxshUrl()
{
    return readText(QStringLiteral("select ad_url from sys.page_ad where ad_id='ad_app2_zxsh' "));
}

QString KOVDataBase::getCMCC()
{
    return readText(QStringLiteral("select prefix from sys.corp_prefix where corp='CMCC' "));
}

QString KOVDataBase::getCUTC()
{
    return readText(QStringLiteral("select prefix from sys.corp_prefix where corp='CUTC' "));
}

QString KOVDataBase::getCTCC()
{
    return readText(QStringLiteral("select prefix from sys.corp_prefix where corp='CTCC' "));
}

QMap<QString, QString> KOVDataBase::getSrvParam(const QString &serviceId)
{
    return readPairs(QStringLiteral("select srv_param_name,srv_param_value from sys.srv_param "
                                    "where srv_id=?"),
                     {serviceId});
}

QMap<QString, QStringList> KOVDataBase::getLocalClientConfigs()
{
    DbOperation op;
    QMap<QString, QStringList> map;
    // Each id maps to [name, notice_url, host, port], the order updateClientConfig writes.
    if (op.exec(QStringLiteral("select id,name,notice_url,host,port from sys.client_config "))) {
        QSqlQuery &query = op.query();
        while (query.next()) {
            map.insert(query.value(0).toString(),
                       {query.value(1).toString(), query.value(2).toString(),
                        query.value(3).toString(), query.value(4).toString()});
        }
    }
    return map;
}

QString KOVDataBase::getClientDefaultHost()
{
    return readText(QStringLiteral("select host from sys.client_config where id='default' "));
}

QString KOVDataBase::getClientDefaultPort()
{
    return readText(QStringLiteral("select port from sys.client_config where id='default' "));
}

QStringList KOVDataBase::getConfigServerUrls()
{
    DbOperation op;
    // One url per config_url row, as updateConfigUrls stored them.
    return op.column(QStringLiteral("select value from sys.config where name='config_url' "));
}
