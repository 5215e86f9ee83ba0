#pragma once

#include "CFileLocationInfo.h"
#include "CShortCutInfo.h"

#include <QString>
#include <QStringList>
#include <QVector>

// The installation as "install.xml" describes it; every text empty until read. Folders are
// joined with "/" exactly as described and are not checked here.
struct CInstallInfo
{
    QString installRoot;
    QString corporationFolder;
    QString productFolder;
    QString appFolder;
    QString dataFolder;
    QString cacheFolder;
    QString tempFolder;
    QString logFolder;
    QString programGroup;
    QStringList folders; // every folder set above, in reading order
    QVector<CFileLocationInfo> files;
    QVector<CShortCutInfo> shortcuts;
    // The uninstall entry
    QString regItem;
    QString publisher;
    QString displayName;
    QString displayIcon;
    QString urlInfoAbout;
    QString uninstallName;
};
