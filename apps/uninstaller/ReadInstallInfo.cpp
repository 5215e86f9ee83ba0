/*
 * Fills a CInstallInfo from an install description document. Under the root element it looks for
 * install_dir, file_list, program_group, shortcut and reg in turn. Each FindElement moves forward
 * among siblings, so these sections are taken only in this order, and a section placed before one
 * already found is missed. The helpers step into a section and back out, so the next search
 * continues from that section.
 */
#include "ReadInstallInfo.h"

#include "CXmlDoc.h"

namespace {

QString subFolder(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

void readInstallDir(CXmlDoc &xml, CInstallInfo &info)
{
    // The attribute names an environment variable; when that variable is unset or empty,
    // secondarypath is used instead.
    info.installRoot = GetEnvVar(xml.GetAttribute(QStringLiteral("primarypath")));
    if (info.installRoot.isEmpty())
        info.installRoot = GetEnvVar(xml.GetAttribute(QStringLiteral("secondarypath")));
    // Example: root "/opt", corppath "corp" and productpath "prod" give /opt/corp and
    // /opt/corp/prod.
    info.corporationFolder = subFolder(info.installRoot, xml.GetAttribute(QStringLiteral("corppath")));
    info.productFolder = subFolder(info.corporationFolder, xml.GetAttribute(QStringLiteral("productpath")));
    info.folders << info.installRoot << info.corporationFolder << info.productFolder;

    // A pointer-to-member table: the text of each child found becomes a subfolder of the product
    // folder and is added to folders. Children are searched in table order, so one placed before
    // an already found child is skipped.
    const struct { const char *element; QString CInstallInfo::*folder; } children[] = {
        {"app", &CInstallInfo::appFolder},
        {"data", &CInstallInfo::dataFolder},
        {"cache", &CInstallInfo::cacheFolder},
        {"log", &CInstallInfo::logFolder},
        {"temp", &CInstallInfo::tempFolder},
    };
    xml.IntoElement();
    for (const auto &child : children) {
        if (xml.FindElement(QLatin1String(child.element))) {
            info.*child.folder = subFolder(info.productFolder, xml.GetElementText());
            info.folders << info.*child.folder;
        }
    }
    xml.OutOfElement();
}

void readReg(CXmlDoc &xml, CInstallInfo &info)
{
    info.regItem = xml.GetAttribute(QStringLiteral("regitem"));
    const struct { const char *element; QString CInstallInfo::*field; } children[] = {
        {"publisher", &CInstallInfo::publisher},
        {"displayname", &CInstallInfo::displayName},
        {"displayicon", &CInstallInfo::displayIcon},
        {"urlinfoabout", &CInstallInfo::urlInfoAbout},
        {"uninstallname", &CInstallInfo::uninstallName},
    };
    xml.IntoElement();
    for (const auto &child : children) {
        if (xml.FindElement(QLatin1String(child.element)))
            info.*child.field = xml.GetElementText();
    }
    xml.OutOfElement();
}

} // namespace

CInstallInfo ReadInstallInfo(const QString &path)
{
    CInstallInfo info;
    CXmlDoc xml;
    // The load result is ignored. An unreadable file leaves the document empty, so every search
    // fails and a default info is returned; a malformed file still yields its recognised elements.
    xml.LoadFile(path);
    // An empty name finds the root element whatever it is called.
    xml.FindElement();
    xml.IntoElement();

    if (xml.FindElement(QStringLiteral("install_dir")))
        readInstallDir(xml, info);

    if (xml.FindElement(QStringLiteral("file_list"))) {
        xml.IntoElement();
        while (xml.FindElement(QStringLiteral("file"))) {
            info.files.append({xml.GetElementText(), xml.GetAttribute(QStringLiteral("type")),
                               xml.GetAttribute(QStringLiteral("subdir"))});
        }
        xml.OutOfElement();
    }

    if (xml.FindElement(QStringLiteral("program_group")))
        info.programGroup = xml.GetElementText();

    if (xml.FindElement(QStringLiteral("shortcut"))) {
        xml.IntoElement();
        while (xml.FindElement(QStringLiteral("link"))) {
            info.shortcuts.append({xml.GetElementText(), xml.GetAttribute(QStringLiteral("target")),
                                   xml.GetAttribute(QStringLiteral("pos")),
                                   xml.GetAttribute(QStringLiteral("param"))});
        }
        xml.OutOfElement();
    }

    if (xml.FindElement(QStringLiteral("reg")))
        readReg(xml, info);
    return info;
}

QString GetEnvVar(const QString &name)
{
    if (name.isEmpty())
        return QString();
    // An unset variable yields an empty string.
    return QString::fromLocal8Bit(qgetenv(name.toLocal8Bit().constData()));
}
