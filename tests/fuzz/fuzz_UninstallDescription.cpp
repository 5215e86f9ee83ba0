// Installation descriptions ("install.xml") and desktop entries, as the uninstaller reads
// them. First byte even: the rest is the description of a fresh installation, which the
// uninstall worker then removes while the user keeps the data; every file that is not the
// installation's own, and the user's data, must still be there. Odd: the rest is a desktop
// entry; what it is read to start is one line.

#include "FuzzSupport.h"

#include "../apps/uninstaller/InstallFixture.h"

#include <uninstaller/DesktopEntry.h>
#include <uninstaller/ReadInstallInfo.h>
#include <uninstaller/UninstallThread.h>

#include <QDir>
#include <QStringList>

namespace {

const QStringList kNotItsOwn = {
    QStringLiteral("keep.txt"), QStringLiteral(".bashrc"), QStringLiteral(".profile"),
    QStringLiteral("Desktop/Thesis.odt"), QStringLiteral("Desktop/Tools.desktop"),
    QStringLiteral(".local/share/applications/Other/other.desktop"), QStringLiteral("root/keep.txt"),
    QStringLiteral("root/Corp/x/keep.txt"), QStringLiteral("elsewhere/keep.txt"),
    QStringLiteral("root/Corp/Halvane/Data/user.db"), QStringLiteral("root/Corp/Halvane/Data/backup/old.db"),
};

void uninstall(const QByteArray &description)
{
    InstallFixture fixture;
    const QString xml = QString::fromUtf8(description);
    FUZZ_CHECK(fixture.build(xml));

    // The reader joins every folder it names to the product folder with one separator.
    const CInstallInfo info = ReadInstallInfo(fixture.path(QLatin1String(InstallFixture::kApp))
                                              + QStringLiteral("/install.xml"));
    for (const QString *folder : {&info.appFolder, &info.dataFolder, &info.cacheFolder,
                                  &info.logFolder, &info.tempFolder})
        FUZZ_CHECK(folder->isEmpty() || folder->startsWith(info.productFolder + QLatin1Char('/')));

    UninstallThread::Record record;
    record.programPath = fixture.programPath();
    record.startDelayMs = 0;
    {
        UninstallThread worker(record);
        worker.start();
        FUZZ_CHECK(worker.wait(60000));
    }
    // A description may name a folder of the fixture its cache or log folder, which the
    // uninstaller empties, as long as that is not its data folder either: what lies there is
    // the installation's own then.
    const auto inFolder = [](const QString &path, const QString &folder) {
        return !folder.isEmpty() && path.startsWith(QDir::cleanPath(folder) + QLatin1Char('/'));
    };
    for (const QString &file : kNotItsOwn) {
        const QString path = QDir::cleanPath(fixture.path(file));
        if ((inFolder(path, info.cacheFolder) || inFolder(path, info.logFolder))
            && !inFolder(path, info.dataFolder))
            continue;
        if (!fixture.exists(file)) {
            std::fprintf(stderr, "removed: %s\n", qPrintable(file));
            FUZZ_CHECK(fixture.exists(file));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::ensureApplication();
    if (size == 0)
        return 0;
    const QByteArray rest = FuzzSupport::bytes(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        uninstall(rest);
        return 0;
    }
    const DesktopEntry entry = DesktopEntry::parse(rest);
    FUZZ_CHECK(!entry.program().contains(QLatin1Char('\n')));
    FUZZ_CHECK(!entry.workingFolder().contains(QLatin1Char('\n')));
    return 0;
}
