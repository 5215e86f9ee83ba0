/*
 * Tests the Zip writer, which is used as createArchive, then addFiles, then closeArchive, and
 * whose output is checked with the unzip and 7z tools and with UnZip. Files are stored under their
 * base names only, whatever folder they come from. A failure at any step, such as a missing or
 * unacceptable input, a stop request or a write cut short by a file size limit, sticks to the open
 * archive until closeArchive reports it. Any former file at the path stays as it was, and no
 * leftover files appear. Calls made with no archive open return NoOpenArchive.
 */
#include <kovzip/UnZip.h>
#include <kovzip/Zip.h>

#include "ArchiveTool.h"

#include <FileSizeLimit.h>

#include <QtTest>

class tst_Zip : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void filesStoredUnderBaseNames_data();
    void filesStoredUnderBaseNames();
    void existingArchiveKeptWithoutOverwrite();
    void failedAddKeepsFormerFile();
    void stoppedAddEndsWithinTheFile();
    void anArchiveCutByAFullDiskFailsAndKeepsTheFormerFile_data();
    void anArchiveCutByAFullDiskFailsAndKeepsTheFormerFile();
    void callsWithoutOpenArchive();
    void unwritablePathFailsToOpen();

private:
    // Creates the parent folders as needed and returns the full path, or an empty string when the
    // file could not be written.
    QString writeFile(const QString &relativePath, const QByteArray &content);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_Zip::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString tst_Zip::writeFile(const QString &relativePath, const QByteArray &content)
{
    const QString path = m_dir->filePath(relativePath);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return path;
}

void tst_Zip::filesStoredUnderBaseNames_data()
{
    QTest::addColumn<int>("level");
    QTest::newRow("store") << int(Zip::Store);
    QTest::newRow("deflate 1") << int(Zip::Deflate1);
    QTest::newRow("deflate 9") << int(Zip::Deflate9);
    // A raw 12 cast to CompressionLevel must still produce a valid archive.
    QTest::newRow("callers' level 12") << 12;
}

void tst_Zip::filesStoredUnderBaseNames()
{
    QFETCH(int, level);
    const QByteArray numbers = QByteArray("13800000000\r\n").repeated(5000);
    const QByteArray binary = QByteArray::fromHex("00ff10ef").repeated(300);
    // Inputs from different folders: a nested non-ASCII name with a space, and an empty file.
    const QStringList files{writeFile("in/sys.db", binary),
                            writeFile("in/deep/号码 清单.txt", numbers),
                            writeFile("other/empty.csv", QByteArray())};
    QVERIFY(!files.contains(QString()));
    const QString archive = m_dir->filePath("out/backup.bak");
    QVERIFY(QDir().mkpath(m_dir->filePath("out")));

    Zip zip;
    // True allows replacing an existing file.
    QCOMPARE(zip.createArchive(archive, true), Zip::Ok);
    QCOMPARE(zip.addFiles(files, Zip::CompressionLevel(level)), Zip::Ok);
    QCOMPARE(zip.closeArchive(), Zip::Ok);

    // Common tools read it, and see the base names at the top.
    QByteArray listing;
    // -Z1 lists only the names, one per line, in the order the files were added.
    QCOMPARE(runArchiveTool("unzip", {"-Z1", archive}, &listing), 0);
    QCOMPARE(QString::fromUtf8(listing).split('\n', Qt::SkipEmptyParts),
             QStringList({"sys.db", "号码 清单.txt", "empty.csv"}));
    // -t tests every entry's data and checksum; -q keeps the output quiet.
    QCOMPARE(runArchiveTool("unzip", {"-tq", archive}), 0);
    QCOMPARE(runArchiveTool("7z", {"t", archive}), 0);
    QByteArray content;
    // -p writes the entry's content to standard output.
    QCOMPARE(runArchiveTool("unzip", {"-p", archive, "号码 清单.txt"}, &content), 0);
    QCOMPARE(content, numbers);

    UnZip unzip;
    QCOMPARE(unzip.openArchive(archive), UnZip::Ok);
    QCOMPARE(unzip.extractAll(m_dir->filePath("back"), UnZip::ExtractionOptions(1)), UnZip::Ok);
    QFile back(m_dir->filePath("back/sys.db"));
    QVERIFY(back.open(QIODevice::ReadOnly));
    QCOMPARE(back.readAll(), binary);
}

void tst_Zip::existingArchiveKeptWithoutOverwrite()
{
    const QString archive = writeFile("kept.zip", "old");
    const QString input = writeFile("a.txt", "a");
    Zip zip;
    // False refuses an existing path, and nothing is opened.
    QCOMPARE(zip.createArchive(archive, false), Zip::FileExists);
    QCOMPARE(zip.addFiles({input}, Zip::AutoFull), Zip::NoOpenArchive);
    QFile kept(archive);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("old"));
}

void tst_Zip::failedAddKeepsFormerFile()
{
    // Callers first create the target empty; a failed archive must not look like a result.
    const QString archive = writeFile("target.zip", QByteArray());
    const QString input = writeFile("a.txt", "a");
    Zip zip;
    QCOMPARE(zip.createArchive(archive, true), Zip::Ok);
    // One missing input fails the whole call.
    QCOMPARE(zip.addFiles({input, m_dir->filePath("missing.txt")}, Zip::AutoFull),
             Zip::FileNotFound);
    // The error sticks: even a valid file added later fails with the same code.
    QCOMPARE(zip.addFiles({input}, Zip::AutoFull), Zip::FileNotFound);
    QCOMPARE(zip.closeArchive(), Zip::FileNotFound);
    // The empty target stays empty, and no temporary file is left beside it.
    QCOMPARE(QFileInfo(archive).size(), 0);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({"a.txt", "target.zip"}));

    // A folder is no file to add either.
    QCOMPARE(zip.createArchive(archive, true), Zip::Ok);
    QCOMPARE(zip.addFiles({m_dir->path()}, Zip::AutoFull), Zip::FileNotFound);
    // Here only that closing does not succeed is required.
    QVERIFY(zip.closeArchive() != Zip::Ok);

    // Nor a file whose name holds a control character, which no reader would take.
    const QString controlled = writeFile("line\nbreak.txt", "x");
    // The file system accepted the newline, so the file exists.
    QVERIFY(!controlled.isEmpty());
    QCOMPARE(zip.createArchive(archive, true), Zip::Ok);
    QCOMPARE(zip.addFiles({input, controlled}, Zip::AutoFull), Zip::InvalidName);
    QCOMPARE(zip.closeArchive(), Zip::InvalidName);
    QCOMPARE(QFileInfo(archive).size(), 0);
}

// Asked to stop, an add ends at the file's next block; the archive is dropped and the former
// file stays.
void tst_Zip::stoppedAddEndsWithinTheFile()
{
    const QString archive = writeFile("target.zip", "former");
    const QString input = writeFile("large.bin", QByteArray(1024 * 1024, 'x'));
    int asked = 0;
    Zip zip;
    QCOMPARE(zip.createArchive(archive, true), Zip::Ok);
    // The stop callback returns true on its third call; addFiles must stop there without asking
    // again.
    QCOMPARE(zip.addFiles({input}, Zip::Store, [&asked] { return ++asked == 3; }), Zip::Stopped);
    QCOMPARE(asked, 3);
    QCOMPARE(zip.closeArchive(), Zip::Stopped);
    QFile former(archive);
    QVERIFY(former.open(QIODevice::ReadOnly));
    QCOMPARE(former.readAll(), QByteArray("former"));
    // No temporary file is left after the stop.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList({"large.bin", "target.zip"}));
}

void tst_Zip::anArchiveCutByAFullDiskFailsAndKeepsTheFormerFile_data()
{
    // Bytes the disk lacks: beyond the end record, the size of the directory itself.
    QTest::addColumn<int>("bytesShort");
    QTest::addColumn<bool>("directoryShortToo");
    QTest::newRow("room for all of it") << 0 << false;
    // One byte short of the whole archive.
    QTest::newRow("its last byte") << 1 << false;
    // 22 bytes is the size of an end record with no comment.
    QTest::newRow("its end record") << 22 << false;
    // The end record and the whole directory before it.
    QTest::newRow("its directory") << 22 << true;
}

// The archive's last bytes (its directory above all) are written out only as it is committed:
// a disk that fills then leaves a cut archive, which must not take the former file's place.
void tst_Zip::anArchiveCutByAFullDiskFailsAndKeepsTheFormerFile()
{
    QFETCH(int, bytesShort);
    QFETCH(bool, directoryShortToo);
    // 39,000 bytes for each of two inputs, stored uncompressed so the size comes out the same on
    // each run.
    const QByteArray numbers = QByteArray("13800000000\r\n").repeated(3000);
    const QStringList inputs{writeFile("a.txt", numbers), writeFile("b.txt", numbers)};
    const QString whole = m_dir->filePath("whole.zip");
    Zip zip;
    QCOMPARE(zip.createArchive(whole, true), Zip::Ok);
    QCOMPARE(zip.addFiles(inputs, Zip::Store), Zip::Ok);
    QCOMPARE(zip.closeArchive(), Zip::Ok);
    QFile written(whole);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    const qint64 size = bytes.size();
    if (directoryShortToo)
        bytesShort += qFromLittleEndian<quint32>(bytes.constData() + size - 22 + 12);

    const QString archive = writeFile("target.zip", "former");
    // Files present before the limited run, to show it leaves no temporary file behind.
    const QStringList before = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden);
    Zip::ErrorCode closed;
    {
        // Files may grow only to size - bytesShort, so in the first row the archive just fits.
        const FileSizeLimit full(rlim_t(size - bytesShort));
        QVERIFY(full.isActive());
        QCOMPARE(zip.createArchive(archive, true), Zip::Ok);
        QCOMPARE(zip.addFiles(inputs, Zip::Store), Zip::Ok);
        closed = zip.closeArchive();
    }
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), before);
    QFile target(archive);
    QVERIFY(target.open(QIODevice::ReadOnly));
    if (bytesShort == 0) {
        QCOMPARE(closed, Zip::Ok);
        // The same size as the unlimited run.
        QCOMPARE(target.size(), size);
        QCOMPARE(runArchiveTool("unzip", {"-tq", archive}), 0);
    } else {
        QCOMPARE(closed, Zip::WriteFailed);
        QCOMPARE(target.readAll(), QByteArray("former"));
    }
}

void tst_Zip::callsWithoutOpenArchive()
{
    Zip zip;
    // With nothing open, both calls fail.
    QCOMPARE(zip.addFiles({}, Zip::AutoFull), Zip::NoOpenArchive);
    QCOMPARE(zip.closeArchive(), Zip::NoOpenArchive);

    QCOMPARE(zip.createArchive(m_dir->filePath("done.zip"), true), Zip::Ok);
    QCOMPARE(zip.closeArchive(), Zip::Ok);
    // A second close finds nothing open.
    QCOMPARE(zip.closeArchive(), Zip::NoOpenArchive);
    // An archive closed with no files in it is still valid.
    QCOMPARE(runArchiveTool("7z", {"t", m_dir->filePath("done.zip")}), 0);
}

void tst_Zip::unwritablePathFailsToOpen()
{
    Zip zip;
    // The missing folders are not created.
    QCOMPARE(zip.createArchive(m_dir->filePath("no/such/folder/a.zip"), true), Zip::OpenFailed);
    QCOMPARE(zip.closeArchive(), Zip::NoOpenArchive);
}

QTEST_GUILESS_MAIN(tst_Zip)
#include "tst_Zip.moc"
