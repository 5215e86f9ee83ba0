/*
 * Builds a throwaway installed client inside a temporary home folder, so uninstall tests can run
 * against real files, launchers and registry entries. The constructor points HOME, every XDG
 * variable and KOV_TEST_ROOT into that folder. build then writes the installation, its launchers,
 * its install.xml and two registry keys, and the tests compare tree before and after a run.
 * Construct the fixture before anything that reads those variables, and keep it alive for the
 * whole test, since the temporary folder goes with it.
 */
#pragma once

#include <uninstaller/UninstallThread.h>

#include <win/Registry.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

// An installed client under a temporary home folder, with every XDG folder and so the
// registry file and the lock's folder pointing into it:
//   root/Corp/Halvane/{bin,Data,cache,log}   the installation ("KOV_TEST_ROOT" = root)
//   Desktop/, .local/share/applications/Halvane/   its shortcuts and program group
//   keep.txt, root/keep.txt, root/Corp/x/keep.txt, elsewhere/, .bashrc, .profile,
//   Desktop/Thesis.odt, .local/share/applications/Other/other.desktop   files that are not its own
class InstallFixture
{
public:
    // Relative to the home folder, like every path the fixture takes; path makes it absolute.
    static constexpr const char *kApp = "root/Corp/Halvane/bin";
    static constexpr const char *kProgram = "root/Corp/Halvane/bin/KOVUninstall";

    // m_home is created before this body runs, so its path is already valid here. Each variable is
    // set for the whole process and is not restored when the fixture goes.
    InstallFixture()
    {
        const QByteArray home = QFile::encodeName(m_home.path());
        qputenv("HOME", home);
        qputenv("XDG_CONFIG_HOME", home + "/.config");
        qputenv("XDG_DATA_HOME", home + "/.local/share");
        qputenv("XDG_CACHE_HOME", home + "/.cache");
        qputenv("XDG_STATE_HOME", home + "/.local/state");
        // The system-wide XDG lists also point inside the home, so none of these variables names a
        // folder outside the temporary one.
        qputenv("XDG_DATA_DIRS", home + "/system/share");
        qputenv("XDG_CONFIG_DIRS", home + "/system/etc");
        qputenv("KOV_TEST_ROOT", home + "/root");
        // Unset so that the primary path in defaultXml names a variable that does not exist, while
        // the secondary path names KOV_TEST_ROOT.
        qunsetenv("KOV_TEST_NOSUCH");
    }

    // The text build writes to bin/install.xml unless it is given another.
    static QString defaultXml()
    {
        return QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<install>\n"
            " <install_dir primarypath=\"KOV_TEST_NOSUCH\" secondarypath=\"KOV_TEST_ROOT\" corppath=\"Corp\" productpath=\"Halvane\">\n"
            "  <app>bin</app><data>Data</data><cache>cache</cache><log>log</log><temp>temp</temp>\n"
            " </install_dir>\n"
            " <file_list>\n"
            "  <file type=\"app\" subdir=\"\">HalvaneApp</file>\n"
            "  <file type=\"app\" subdir=\"/plugins\">libx.so</file>\n"
            "  <file subdir=\"\\lang\">zh.qm</file>\n"
            "  <file type=\"other\" subdir=\"x\">y.txt</file>\n"
            "  <file type=\"data\" subdir=\"\">user.db</file>\n"
            "  <file type=\"DATA\" subdir=\"/backup\">old.db</file>\n"
            " </file_list>\n"
            " <program_group>Halvane</program_group>\n"
            " <shortcut>\n"
            "  <link target=\"HalvaneApp\" pos=\"desktop\">Halvane.desktop</link>\n"
            "  <link target=\"HalvaneApp\" pos=\"program\">Halvane.desktop</link>\n"
            "  <link target=\"KOVUninstall\" pos=\"program\">卸载Halvane.desktop</link>\n"
            "  <link target=\"tools\" pos=\"Desktop\">Tools.desktop</link>\n"
            " </shortcut>\n"
            " <reg regitem=\"Halvane\"><publisher>Halvane</publisher><displayname>Halvane</displayname>"
            "<displayicon>HalvaneApp</displayicon><urlinfoabout>http://localhost/</urlinfoabout>"
            "<uninstallname>KOVUninstall</uninstallname></reg>\n"
            "</install>\n");
    }

    // Every file of the installation and its surroundings. The description is written as given.
    bool build(const QString &installXml = defaultXml())
    {
        // Each file gets its own relative path as content, so no file is empty and each is
        // distinct. binx/y.txt sits beside bin, not in it, and every entry from
        // Desktop/Tools.desktop on lies outside root/Corp/Halvane.
        const QStringList files = {
            QStringLiteral("root/Corp/Halvane/bin/KOVUninstall"),
            QStringLiteral("root/Corp/Halvane/bin/app.xml"),
            QStringLiteral("root/Corp/Halvane/bin/HalvaneApp"),
            QStringLiteral("root/Corp/Halvane/bin/plugins/libx.so"),
            QStringLiteral("root/Corp/Halvane/bin/lang/zh.qm"),
            QStringLiteral("root/Corp/Halvane/bin/Tools.desktop"),
            QStringLiteral("root/Corp/Halvane/binx/y.txt"),
            QStringLiteral("root/Corp/Halvane/Data/user.db"),
            QStringLiteral("root/Corp/Halvane/Data/backup/old.db"),
            QStringLiteral("root/Corp/Halvane/cache/page.html"),
            QStringLiteral("root/Corp/Halvane/cache/img/a.png"),
            QStringLiteral("root/Corp/Halvane/log/client.log"),
            QStringLiteral("Desktop/Tools.desktop"),
            QStringLiteral("Desktop/Thesis.odt"),
            QStringLiteral("keep.txt"),
            QStringLiteral(".bashrc"),
            QStringLiteral(".profile"),
            QStringLiteral("root/keep.txt"),
            QStringLiteral("root/Corp/x/keep.txt"),
            QStringLiteral("elsewhere/keep.txt"),
        };
        for (const QString &file : files) {
            // Stops at the first file that cannot be written and leaves the tree partly built;
            // callers wrap build in QVERIFY.
            if (!write(file, file.toUtf8()))
                return false;
        }
        // The installation's launchers start its programs; another application's does not.
        const QByteArray app = QFile::encodeName(path(QLatin1String(kApp)));
        // The three launchers of the installation name it in different ways: a quoted absolute
        // path with an argument, a bare absolute path, and a bare program name whose folder comes
        // from a Path key. An empty folder means no Path line.
        const struct { const char *file; QByteArray exec; QByteArray folder; } launchers[] = {
            {"Desktop/Halvane.desktop", '"' + app + "/HalvaneApp\" -test", QByteArray()},
            {".local/share/applications/Halvane/Halvane.desktop", app + "/HalvaneApp", QByteArray()},
            {".local/share/applications/Halvane/卸载Halvane.desktop", "KOVUninstall", app},
            {".local/share/applications/Other/other.desktop", "/usr/bin/other %U", QByteArray()},
        };
        for (const auto &launcher : launchers) {
            // Only Type, Name and Exec are written, plus Path when folder is set.
            QByteArray entry = "[Desktop Entry]\nType=Application\nName=x\nExec=" + launcher.exec + "\n";
            if (!launcher.folder.isEmpty())
                entry += "Path=" + launcher.folder + "\n";
            if (!write(QString::fromUtf8(launcher.file), entry))
                return false;
        }
        // Read-only files go all the same, as with reset attributes.
        QFile::setPermissions(path(QStringLiteral("root/Corp/Halvane/bin/HalvaneApp")), QFileDevice::ReadOwner);
        // A second uninstall key, under the name Other, sits beside the installation's own; both
        // come from UninstallThread::uninstallKey.
        Registry registry;
        // install.xml is written last. The result is true only if it and both registry values were
        // written, and && stops at the first failure.
        return write(QStringLiteral("root/Corp/Halvane/bin/install.xml"), installXml.toUtf8())
                && registry.setValue(UninstallThread::uninstallKey(QStringLiteral("Halvane")),
                                     QStringLiteral("DisplayName"), QStringLiteral("Halvane"))
                && registry.setValue(UninstallThread::uninstallKey(QStringLiteral("Other")),
                                     QStringLiteral("DisplayName"), QStringLiteral("Other"));
    }

    bool write(const QString &relative, const QByteArray &content)
    {
        const QString file = path(relative);
        // Creates every missing parent folder first; its result is not checked, so a failure there
        // shows up as open failing below.
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        // True only when the file opened and every byte was written; an existing file is
        // truncated, not appended to.
        return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(content) == content.size();
    }

    QString path(const QString &relative) const { return m_home.filePath(relative); }
    QString programPath() const { return path(QLatin1String(kProgram)); }
    bool exists(const QString &relative) const
    {
        const QFileInfo info(path(relative));
        // isSymLink is checked too because QFileInfo::exists follows links, so a link whose target
        // is gone still counts as present.
        return info.exists() || info.isSymLink();
    }

    // Every entry below the home folder, relative and sorted.
    QStringList tree() const
    {
        QStringList found;
        // Hidden and System bring in dot files such as .bashrc and the lock files. Folders are
        // listed as entries as well, so a folder emptied but left behind still changes the tree.
        QDirIterator it(m_home.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << QDir(m_home.path()).relativeFilePath(it.next());
        // Sorted so that two snapshots compare equal whatever order the iterator visits entries
        // in.
        found.sort();
        return found;
    }

private:
    // Removed with everything below it when the fixture is destroyed.
    QTemporaryDir m_home;
};
