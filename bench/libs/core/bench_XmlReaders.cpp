// What reading the data-configuration and the version document costs (the text the fetch
// gives, then ConfigDocument: the check and the DOM parser, then the readers of their items),
// on documents a host may send, each row in a process of its own (BenchRows.h):
//   ./bench/bench_core_XmlReaders [part of a row's name]
// Inputs that come in any size run at the document cap (DownloadLimits) and at a quarter of it.

#include "BenchRows.h"

#include <core/services/AppConfigParser.h>
#include <core/services/DataConfig_p.h>
#include <core/services/DownloadLimits.h>
#include <core/services/VersionCheck.h>

#include <base/XmlBounds.h>

#include <HostileBodies.h>

using namespace BenchRows;

namespace {

QString readConfiguration(const QByteArray &input)
{
    DataConfig config;
    if (!readDataConfig(config, QString::fromUtf8(input)))
        return QStringLiteral("refused");
    return QStringLiteral("read: %1 text, %2 page advertisements, %3 prefixes, %4 clients")
        .arg(config.textAds.size())
        .arg(config.pageAds.size())
        .arg(config.corpPrefixes.size())
        .arg(config.clientConfigs.size());
}

QString readVersions(const QByteArray &input)
{
    AppConfigParser parser;
    if (!parser.readConfig(QString::fromUtf8(input)))
        return QStringLiteral("refused");
    return VersionCheck::compare(QStringLiteral("7.8.6"), parser.maxVersion())
               ? QStringLiteral("read, an update")
               : QStringLiteral("read, no update");
}

// The configuration's reader on the input make builds, at sizes.
Row configurationRow(const QString &name, const QVector<qint64> &sizes,
                     const std::function<QByteArray(qint64)> &make)
{
    return bytesRow(QStringLiteral("configuration, ") + name, sizes, make, readConfiguration);
}

// The version document's reader on the input make builds, at sizes.
Row versionRow(const QString &name, const QVector<qint64> &sizes, const std::function<QByteArray(qint64)> &make)
{
    return bytesRow(QStringLiteral("version, ") + name, sizes, make, readVersions);
}

// A configuration document whose banner advertisement is text.
QByteArray banner(const QByteArray &text)
{
    return "<?xml version=\"1.0\"?><Halvane><banner_ad>" + text + "</banner_ad></Halvane>";
}

// Elements of XmlBounds::MaxAttributes attributes up to the limit of nodes, their values
// long enough to fill size: the most the DOM keeps of a document.
QByteArray widestDocument(qint64 size)
{
    const int elements = XmlBounds::MaxNodes / (XmlBounds::MaxAttributes + 1) - 1;
    const int valueLength = int(size / (elements * XmlBounds::MaxAttributes)) - 8;
    QByteArray element("<w");
    for (int i = 0; i < XmlBounds::MaxAttributes; ++i)
        element += " a" + QByteArray::number(i) + "=\"" + QByteArray(valueLength, 'v') + "\"";
    element += "/>";
    return banner("v").replace("</Halvane>", element.repeated(elements) + "</Halvane>");
}

QVector<Row> rows()
{
    using namespace HostileBodies;
    const qint64 cap = DownloadLimits::DefaultDocumentCap;
    const QVector<qint64> atCap{cap / 4, cap};
    return {
        configurationRow(QStringLiteral("lists of 10,000 entries"), {},
                         [](qint64) { return xml(LongestLists, Document); }),
        configurationRow(QStringLiteral("as many nodes as admitted"), {},
                         [](qint64) { return xml(AtTheLimits, Document); }),
        configurationRow(QStringLiteral("declared x-gbk"), {}, [](qint64) { return xml(XGbkEncoding, Document); }),
        configurationRow(QStringLiteral("banner of text"), atCap,
                         [](qint64 size) { return banner(QByteArray(int(size), 'A')); }),
        configurationRow(QStringLiteral("declaration of words \"encoding\""), atCap,
                         [](qint64 size) { return xml(EncodingWords, Document, "v", size); }),
        configurationRow(QStringLiteral("empty elements"), atCap,
                         [](qint64 size) { return xml(ManyElements, Document, "v", size); }),
        configurationRow(QStringLiteral("one element of attributes"), atCap,
                         [](qint64 size) { return xml(WideElement, Document, "v", size); }),
        configurationRow(QStringLiteral("attributes to the limit of nodes"), atCap, widestDocument),
        // At 64,000 words.
        versionRow(QStringLiteral("declaration of words \"encoding\""), {64000 * 9},
                   [](qint64 size) { return xml(EncodingWords, Document, "v", size); }),
        versionRow(QStringLiteral("versions behind zeros"), atCap,
                   [](qint64 size) { return xml(PaddedVersions, Document, "v", size); }),
    };
}

// The version comparison writes its groups as debug lines.
void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(quiet);
    QCoreApplication app(argc, argv);
    return BenchRows::run(rows());
}
