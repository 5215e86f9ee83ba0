#include "UninstallThread.h"

#include "CInstallInfo.h"
#include "DesktopEntry.h"
#include "ReadInstallInfo.h"
#include "UninstallFiles.h"

#include <base/DatabaseSideFiles.h>
#include <win/Registry.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const char kUninstallKey[] = "HKEY_LOCAL_MACHINE/SOFTWARE/Microsoft/Windows/CurrentVersion/Uninstall/";

QString slashed(QString path)
{
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// The folders of a description that fits the program's own folder, resolved; what is removed
// is always addressed through these.
struct Layout
{
    QString product;
    QString app;
    QString data;
    QString corporationEntry;
    QString productEntry;
    QString cacheEntry;
    QString logEntry;

    // The corporation folder lies below the install root, the product folder below it, the app
    // folder is the program's own folder. The app, data, cache, log and temp entries name one
    // plain folder each inside the product folder, and the cache and log folders, which are
    // emptied, neither are the data folder nor hold it nor lie in it. Program group and
    // uninstall entry are plain names.
    bool fit(const CInstallInfo &info, const QString &ownFolder)
    {
        const QString root = UninstallFiles::resolvedPath(slashed(info.installRoot));
        const QString corporation = UninstallFiles::resolvedPath(slashed(info.corporationFolder));
        product = UninstallFiles::resolvedPath(slashed(info.productFolder));
        app = UninstallFiles::resolvedPath(slashed(info.appFolder));
        if (!UninstallFiles::isStrictlyInside(corporation, root)
                || !UninstallFiles::isStrictlyInside(product, corporation)
                || !UninstallFiles::isStrictlyInside(app, product) || app != ownFolder)
            return false;
        for (const QString *folder : {&info.appFolder, &info.dataFolder, &info.cacheFolder,
                                      &info.logFolder, &info.tempFolder}) {
            if (!folder->isEmpty()
                    && (!namesOneFolder(info.productFolder, *folder)
                        || !UninstallFiles::isStrictlyInside(UninstallFiles::resolvedPath(slashed(*folder)), product)))
                return false;
        }
        data = UninstallFiles::resolvedPath(slashed(info.dataFolder));
        for (const QString *folder : {&info.cacheFolder, &info.logFolder}) {
            const QString emptied = UninstallFiles::resolvedPath(slashed(*folder));
            if (!folder->isEmpty() && !data.isEmpty()
                    && (emptied == data || UninstallFiles::isStrictlyInside(emptied, data)
                        || UninstallFiles::isStrictlyInside(data, emptied)))
                return false;
        }
        corporationEntry = UninstallFiles::entryPath(slashed(info.corporationFolder));
        productEntry = UninstallFiles::entryPath(slashed(info.productFolder));
        cacheEntry = UninstallFiles::entryPath(slashed(info.cacheFolder));
        logEntry = UninstallFiles::entryPath(slashed(info.logFolder));
        return UninstallFiles::isPlainName(info.programGroup) && UninstallFiles::isPlainName(info.regItem);
    }

    // A listed file or app-folder shortcut, when it lies below the product folder; else "".
    QString inside(const QString &path) const
    {
        const QString entry = UninstallFiles::entryPath(path);
        return UninstallFiles::isStrictlyInside(entry, product) ? entry : QString();
    }

    bool inData(const QString &entry) const
    {
        return !data.isEmpty() && (entry == data || UninstallFiles::isStrictlyInside(entry, data));
    }

private:
    // folder is the product folder followed by one plain name, as the description's reader
    // joins them.
    static bool namesOneFolder(const QString &productFolder, const QString &folder)
    {
        const QString prefix = productFolder + QLatin1Char('/');
        return folder.startsWith(prefix) && UninstallFiles::isPlainName(folder.mid(prefix.size()));
    }
};

} // namespace

UninstallThread::UninstallThread(const Record &record, QObject *parent)
    : QThread(parent)
    , m_record(record)
{
}

UninstallThread::~UninstallThread()
{
    requestStop();
    wait();
}

void UninstallThread::requestStop()
{
    m_stop = true;
}

QString UninstallThread::uninstallKey(const QString &regItem)
{
    return QLatin1String(kUninstallKey) + regItem;
}

void UninstallThread::run()
{
    UninstallThreadProc();
}

int UninstallThread::UninstallThreadProc()
{
    if (!pause(m_record.startDelayMs))
        return 0;

    const QString ownFolder = m_record.programPath.isEmpty()
            ? QString() : UninstallFiles::resolvedPath(QFileInfo(m_record.programPath).absolutePath());
    if (ownFolder.isEmpty())
        return post(OwnPath);

    const CInstallInfo info = ReadInstallInfo(ownFolder + QStringLiteral("/install.xml"));
    Layout layout;
    if (!layout.fit(info, ownFolder))
        return post(DescriptionMismatch);

    const QString desktop = UninstallFiles::resolvedPath(
            QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    const QString programs = UninstallFiles::resolvedPath(
            QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation));
    if (desktop.isEmpty() || programs.isEmpty())
        return post(ShellFolders);
    const QString groupFolder = programs + QLatin1Char('/') + info.programGroup;

    for (const CShortCutInfo &shortcut : info.shortcuts) {
        if (stopped())
            return 0;
        const QString link = slashed(shortcut.link);
        QString path;
        if (shortcut.pos == QLatin1String("desktop") || shortcut.pos == QLatin1String("program")) {
            // Outside its own folders the uninstaller removes only its own launchers: desktop
            // entries that start a program of the app folder or run in it.
            const QString candidate = (shortcut.pos == QLatin1String("desktop") ? desktop : groupFolder)
                    + QLatin1Char('/') + link;
            if (UninstallFiles::isPlainName(link) && DesktopEntry::launchesFrom(candidate, layout.app))
                path = candidate;
        } else {
            path = layout.inside(layout.app + QLatin1Char('/') + link);
        }
        if (!path.isEmpty() && UninstallFiles::FileExists(path) && !UninstallFiles::removeFile(path))
            return post(ShellFolders);
    }
    // A group folder that is already gone counts as removed, so an interrupted run can be
    // repeated.
    if (!UninstallFiles::removeEmptyFolder(groupFolder))
        return post(ShellFolders);

    if (stopped())
        return 0;
    Registry registry;
    const QString key = uninstallKey(info.regItem);
    if (registry.hasKey(key) && !registry.removeKey(key))
        return post(RegistryEntry);

    for (const CFileLocationInfo &file : info.files) {
        if (stopped())
            return 0;
        const bool data = file.type.compare(QLatin1String("data"), Qt::CaseInsensitive) == 0;
        if (data && !m_record.deleteUserData)
            continue;
        const QString base = slashed(data ? info.dataFolder : info.appFolder);
        const QString path = layout.inside(base + slashed(file.subdir) + QLatin1Char('/') + slashed(file.name));
        // Whatever its type says, nothing in the data folder goes when the user keeps it.
        if (path.isEmpty() || (!m_record.deleteUserData && layout.inData(path)))
            continue;
        // The installed databases are listed files; a journal or log that SQLite keeps beside
        // one goes first, so that at no moment is one left of a database that is gone.
        for (const QString &entry : DatabaseSideFiles::of(path) + QStringList(path)) {
            if (UninstallFiles::FileExists(entry))
                UninstallFiles::removeFile(entry);
        }
    }

    if (stopped())
        return 0;
    UninstallFiles::DeleteFolderContents(layout.cacheEntry, false);
    UninstallFiles::DeleteFolderContents(layout.logEntry, false);
    UninstallFiles::removeFile(ownFolder + QStringLiteral("/install.xml"));
    UninstallFiles::removeFile(ownFolder + QStringLiteral("/app.xml"));
    UninstallFiles::RemoveEmptyFolderTree(layout.corporationEntry);

    // Linux lets a running program's file go, so no helper has to outlive the program.
    if (stopped())
        return 0;
    UninstallFiles::removeFile(UninstallFiles::entryPath(QFileInfo(m_record.programPath).absoluteFilePath()));
    UninstallFiles::removeEmptyFolder(ownFolder);
    UninstallFiles::removeEmptyFolder(layout.productEntry);
    UninstallFiles::removeEmptyFolder(layout.corporationEntry);
    return post(Finished);
}

int UninstallThread::post(int code)
{
    emit statusPosted(code);
    return code == Finished ? 1 : 0;
}

bool UninstallThread::pause(int ms) const
{
    const QDeadlineTimer deadline(ms);
    while (!stopped() && !deadline.hasExpired())
        QThread::msleep(quint64(qBound<qint64>(0, deadline.remainingTime(), 20)));
    return !stopped();
}
