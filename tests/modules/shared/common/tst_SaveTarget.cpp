#include <shared/common/SaveTarget.h>

#include <FileSizeLimit.h>
#include <TestBound.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray content(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), qint64(data.size()));
}

// Every entry of folder, hidden ones too.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A name of bytes bytes in UTF-8 ending in extension: Chinese characters of 3 bytes each where
// chinese, else letters.
QString nameOf(int bytes, const QString &extension, bool chinese = false)
{
    const int stem = bytes - extension.toUtf8().size();
    return chinese ? QString(stem / 3, QChar(0x53F7)) + QString(stem % 3, QLatin1Char('a')) + extension
                   : QString(stem, QLatin1Char('a')) + extension;
}

} // namespace

class tst_SaveTarget : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
        writeFile(m_dir->filePath(QStringLiteral("earlier.bak")), "earlier backup");
    }

    // A target is probed without changing it: an earlier file keeps its bytes, and a file
    // made only for the check is gone again.
    void probeLeavesTargetAsItWas_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QByteArray>("after");

        QTest::newRow("new file") << "new.bak" << true << QByteArray("<missing>");
        QTest::newRow("existing file") << "earlier.bak" << true << QByteArray("earlier backup");
        QTest::newRow("folder") << "folder" << false << QByteArray("<missing>");
        QTest::newRow("missing folder") << "none/new.bak" << false << QByteArray("<missing>");
    }

    void probeLeavesTargetAsItWas()
    {
        QFETCH(QString, name);
        QFETCH(bool, writable);
        QFETCH(QByteArray, after);

        const QString path = m_dir->filePath(name);
        QCOMPARE(SaveTarget::probe(path), writable);
        QCOMPARE(content(path), after);
    }

    void writeReplacesWholeFile()
    {
        const QString path = m_dir->filePath(QStringLiteral("earlier.bak"));
        QVERIFY(SaveTarget::write(path, "new"));
        QCOMPARE(content(path), QByteArray("new"));
        QVERIFY(SaveTarget::write(m_dir->filePath(QStringLiteral("fresh.txt")), "fresh"));
        QCOMPARE(content(m_dir->filePath(QStringLiteral("fresh.txt"))), QByteArray("fresh"));
        // Nothing but the targets is left in the folder.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files, QDir::Name),
                 QStringList({QStringLiteral("earlier.bak"), QStringLiteral("fresh.txt")}));
    }

    void failedWriteLeavesNothing()
    {
        QVERIFY(!SaveTarget::write(m_dir->filePath(QStringLiteral("none/new.bak")), "data"));
        QVERIFY(!SaveTarget::write(m_dir->filePath(QStringLiteral("folder")), "data"));
        QVERIFY(QFileInfo(m_dir->filePath(QStringLiteral("folder"))).isDir());
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files),
                 QStringList(QStringLiteral("earlier.bak")));
    }

    // An archive holds each file under its name.
    void archiveHoldsTheFilesByName()
    {
        const QString folder = m_dir->filePath(QStringLiteral("folder"));
        writeFile(folder + "/11.zip", "a");
        writeFile(folder + "/12.zip", "b");
        const QString path = m_dir->filePath(QStringLiteral("earlier.bak"));
        QVERIFY(SaveTarget::archive(path, {folder + "/11.zip", folder + "/12.zip"}));
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), path});
        QVERIFY(TestBound::waitForProcess(unzip, QStringLiteral("unzip")));
        QCOMPARE(QString::fromUtf8(unzip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
                 QStringList({QStringLiteral("11.zip"), QStringLiteral("12.zip")}));
    }

    // A failed archive leaves the target as it was and nothing beside it.
    void failedArchiveLeavesTargetAsItWas_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("after");

        QTest::newRow("missing file") << "earlier.bak" << "folder/missing.txt" << QByteArray("earlier backup");
        QTest::newRow("folder") << "folder" << "folder/source.txt" << QByteArray("<missing>");
        QTest::newRow("missing folder") << "none/new.zip" << "folder/source.txt" << QByteArray("<missing>");
    }

    void failedArchiveLeavesTargetAsItWas()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QFETCH(QByteArray, after);

        writeFile(m_dir->filePath(QStringLiteral("folder/source.txt")), "source");
        const QString path = m_dir->filePath(name);
        QVERIFY(!SaveTarget::archive(path, {m_dir->filePath(file)}));
        QCOMPARE(content(path), after);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList(QStringLiteral("earlier.bak")));
    }

    // A file is replaced as often as it is saved, whatever the length of its name the file
    // system takes, with the earlier file's permissions, through a link to it too, and nothing
    // is left beside it.
    void aLongNameIsReplacedAsOftenAsItIsSaved_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("earlier");
        QTest::addColumn<int>("permissions"); // of the earlier file; 0: as made
        QTest::addColumn<bool>("linked");     // saved through "link.zip", a link to it

        const int mine = int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        QTest::newRow("248 bytes") << nameOf(248, ".zip") << true << 0 << false;
        // Past this, the name and ".XXXXXX" are more than the file system takes.
        QTest::newRow("249 bytes") << nameOf(249, ".zip") << true << 0 << false;
        QTest::newRow("255 bytes") << nameOf(255, ".zip") << true << 0 << false;
        QTest::newRow("253 bytes of Chinese") << nameOf(253, ".bak", true) << true << 0 << false;
        QTest::newRow("255 bytes of Chinese and letters") << nameOf(255, ".bak", true) << true << 0 << false;
        QTest::newRow("255 bytes, private") << nameOf(255, ".zip") << true << mine << false;
        QTest::newRow("255 bytes, new") << nameOf(255, ".zip") << false << 0 << false;
        QTest::newRow("255 bytes through a link") << nameOf(255, ".zip") << true << mine << true;
    }

    void aLongNameIsReplacedAsOftenAsItIsSaved()
    {
        QFETCH(QString, name);
        QFETCH(bool, earlier);
        QFETCH(int, permissions);
        QFETCH(bool, linked);

        const QString file = m_dir->filePath(name);
        const QString source = m_dir->filePath(QStringLiteral("folder/source.txt"));
        writeFile(source, "source");
        if (earlier)
            writeFile(file, "earlier");
        if (permissions)
            QVERIFY(QFile::setPermissions(file, QFileDevice::Permissions(permissions)));
        const QFileDevice::Permissions kept = QFileInfo(file).permissions();
        const QString chosen = linked ? m_dir->filePath(QStringLiteral("link.zip")) : file;
        if (linked)
            QVERIFY(QFile::link(name, chosen));
        QStringList names{QStringLiteral("earlier.bak"), QStringLiteral("folder"), name};
        if (linked)
            names << QStringLiteral("link.zip");
        names.sort();

        for (int round = 0; round < 2; ++round) {
            const QByteArray data = "written " + QByteArray::number(round);
            QVERIFY2(SaveTarget::write(chosen, data), qPrintable(QString::number(round)));
            QCOMPARE(content(file), data);
            QVERIFY(SaveTarget::archive(chosen, {source}));
            QVERIFY(content(file).startsWith("PK"));
            if (earlier)
                QCOMPARE(QFileInfo(file).permissions(), kept);
            QCOMPARE(QFileInfo(chosen).isSymLink(), linked);
            QCOMPARE(entriesOf(m_dir->path()), names);
        }
    }

    // A save that fails keeps the earlier file, whatever the length of its name, and leaves
    // nothing beside it: on a full disk too, where the write's last bytes do not all go.
    void aSaveThatFailsKeepsTheEarlierFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("short name") << "earlier.bak";
        QTest::newRow("249 bytes") << nameOf(249, ".zip");
        QTest::newRow("255 bytes of Chinese and letters") << nameOf(255, ".bak", true);
    }

    void aSaveThatFailsKeepsTheEarlierFile()
    {
        QFETCH(QString, name);

        const QString file = m_dir->filePath(name);
        writeFile(file, "earlier");
        const QStringList before = entriesOf(m_dir->path());
        {
            // As on a full disk: the write of 4 KiB stops at 1 KiB.
            FileSizeLimit full(1024);
            QVERIFY(full.isActive());
            QVERIFY(!SaveTarget::write(file, QByteArray(4096, 'x')));
        }
        QCOMPARE(content(file), QByteArray("earlier"));
        QCOMPARE(entriesOf(m_dir->path()), before);
        QVERIFY(!SaveTarget::archive(file, {m_dir->filePath(QStringLiteral("folder/missing.txt"))}));
        QCOMPARE(content(file), QByteArray("earlier"));
        QCOMPARE(entriesOf(m_dir->path()), before);
    }

    // A failed write or archive says why: a name the file system refuses as too long, its own
    // or the one an earlier file is replaced through, apart from a folder that cannot be written.
    void failedSaveNamesANameTooLong_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("earlier");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("text");

        const QString tooLong = QStringLiteral("文件保存失败：文件名或路径太长！");
        const QString notSaved = QStringLiteral("文件保存失败！");
        QTest::newRow("255 bytes of Chinese and an extension")
            << QString(85, QChar(0x53F7)) + QStringLiteral(".zip") << false << false << tooLong;
        QTest::newRow("256 bytes") << QString(252, QLatin1Char('a')) + QStringLiteral(".zip") << false << false << tooLong;
        QTest::newRow("255 bytes") << QString(251, QLatin1Char('a')) + QStringLiteral(".zip") << false << true << QString();
        // The name and ".XXXXXX" would be 256 bytes: replaced through a short name, not refused.
        QTest::newRow("249 bytes, replacing a file")
            << QString(245, QLatin1Char('a')) + QStringLiteral(".zip") << true << true << QString();
        QTest::newRow("248 bytes, replacing a file")
            << QString(244, QLatin1Char('a')) + QStringLiteral(".zip") << true << true << QString();
        QTest::newRow("folder that is a file") << "earlier.bak/new.zip" << false << false << notSaved;
        QTest::newRow("missing folder") << "none/new.zip" << false << false << notSaved;
        QTest::newRow("name of a folder") << "folder" << false << false << notSaved;
    }

    void failedSaveNamesANameTooLong()
    {
        QFETCH(QString, name);
        QFETCH(bool, earlier);
        QFETCH(bool, saved);
        QFETCH(QString, text);

        const QString path = m_dir->filePath(name);
        const QString source = m_dir->filePath(QStringLiteral("folder/source.txt"));
        writeFile(source, "source");
        const auto prepare = [&] {
            if (QFileInfo(path).isFile())
                QVERIFY(QFile::remove(path));
            if (earlier)
                writeFile(path, "earlier");
        };
        prepare();
        QCOMPARE(SaveTarget::write(path, "data"), saved);
        if (!saved)
            QCOMPARE(SaveTarget::failureText(QStringLiteral("文件保存失败"), path), text);
        prepare();
        QCOMPARE(SaveTarget::archive(path, {source}), saved);
        if (!saved)
            QCOMPARE(SaveTarget::nameTooLong(path), text.contains(QStringLiteral("太长")));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(tst_SaveTarget)

#include "tst_SaveTarget.moc"
