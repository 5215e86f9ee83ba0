/*
 * Tests the UnZip reader against real archives from the zip and 7z tools and against hand-built
 * ones with hostile names, links, damaged or understated data, large zero-filled entries and many
 * entries. writeArchive and writeZeros build the inputs through QuaZip, and some tests then patch
 * single bytes of the result. tree and readFile inspect what landed in the target. init gives
 * every test and data row a fresh temporary folder whose "target" subfolder is not created in
 * advance. Most checks pair extractAll's error code with the state of the target, and a failure
 * must leave former files there untouched.
 */
#include <kovzip/UnZip.h>

#include "ArchiveTool.h"

#include <FileSizeLimit.h>
#include <StoredZip.h>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QtTest>

namespace {

// One entry to write: its name bytes go into the archive unchanged, and its content is the data,
// or the path a link points to when link is set.
struct TestEntry
{
    QByteArray name; // raw bytes as stored
    QByteArray content;
    bool link = false;
};

// Writes entries exactly as given, whatever their names, as hostile archivers may. The
// library takes names as C strings, so a NUL goes in as \x01 and is put back in the bytes.
bool writeArchive(const QString &path, const QList<TestEntry> &entries, bool utf8Flag = false)
{
    QuaZip zip(path);
    zip.setUtf8Enabled(utf8Flag);
    zip.setFileNameCodec("ISO-8859-1"); // bytes pass through unchanged
    if (!zip.open(QuaZip::mdCreate))
        return false;
    // Entries whose names hold a NUL; once the archive is closed, their \x01 placeholders are
    // patched back to NUL directly in the file.
    QList<TestEntry> withNul;
    for (const TestEntry &entry : entries) {
        QByteArray name = entry.name;
        if (name.contains('\0'))
            withNul << entry;
        // \x01 keeps the name's length, so the later byte patch can put the NUL back without
        // moving any offset or size field.
        name.replace('\0', '\x01');
        // Latin-1 maps each byte to one character, and the ISO-8859-1 codec maps it back, so
        // unflagged names keep their raw bytes; flagged names round-trip through UTF-8 instead.
        QuaZipNewInfo info(utf8Flag ? QString::fromUtf8(name) : QString::fromLatin1(name));
        // Unix mode in the high 16 bits of the external attributes: 0120777 marks a symbolic link
        // and 0100644 a regular file, and a link's content is the path it points to.
        info.externalAttr = (entry.link ? 0120777u : 0100644u) << 16;
        QuaZipFile file(&zip);
        // Method 0 at level 0 stores the data uncompressed, so content bytes appear literally in
        // the archive, which the damaged-entry test relies on to find and alter them.
        if (!file.open(QIODevice::WriteOnly, info, nullptr, 0, 0, 0)
            || file.write(entry.content) != entry.content.size())
            return false;
        file.close();
    }
    zip.close();
    if (zip.getZipError() != ZIP_OK)
        return false;
    if (withNul.isEmpty())
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    for (const TestEntry &entry : withNul)
        bytes.replace(QByteArray(entry.name).replace('\0', '\x01'), entry.name);
    // The byte array is as long as the file, so writing it from the start needs no truncation.
    return file.seek(0) && file.write(bytes) == bytes.size();
}

// Entries of zeros, compressed: an archive of a few hundred kilobytes that unpacks to the
// given sizes.
bool writeZeros(const QString &path, const QList<qint64> &sizes)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    const QByteArray chunk(1024 * 1024, '\0');
    for (int i = 0; i < sizes.size(); ++i) {
        QuaZipFile file(&zip);
        // Deflate at level 1: zeros compress so well that multi-megabyte entries take little room
        // in the archive.
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("zeros%1.csv").arg(i)),
                       nullptr, 0, Z_DEFLATED, 1))
            return false;
        // Writes whole 1 MiB chunks and then a shorter last part; for 2.5 MiB that is 1 MiB, 1 MiB
        // and 0.5 MiB.
        for (qint64 left = sizes.at(i); left > 0; left -= chunk.size()) {
            const qint64 part = qMin<qint64>(left, chunk.size());
            if (file.write(chunk.constData(), part) != part)
                return false;
        }
        file.close();
    }
    zip.close();
    return zip.getZipError() == ZIP_OK;
}

// Lists every file and folder under folder, hidden and system ones included, as sorted relative
// paths such as "sub/inner.csv"; an empty list means nothing was written.
QStringList tree(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing file reads as a marker text rather than as empty bytes, so it cannot compare equal
    // to expected content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// Lets QFETCH carry entry lists in data rows.
Q_DECLARE_METATYPE(QList<TestEntry>)

class tst_UnZip : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void extractsArchiveOfZipTool();
    void withoutPathsFilesLandInFolder();
    void replacesFilesOfSameName();
    void entryNamesDecoded_data();
    void entryNamesDecoded();
    void unsafeArchiveWritesNothing_data();
    void unsafeArchiveWritesNothing();
    void linksInTargetNotFollowed();
    void damagedEntryKeepsFormerFile();
    void aFileCutByAFullDiskFailsAndKeepsTheFormerFile_data();
    void aFileCutByAFullDiskFailsAndKeepsTheFormerFile();
    void openFailures_data();
    void openFailures();
    void errorTexts();
    void sizeCap_data();
    void sizeCap();
    void understatedSizeWritesNothing();
    void entryCap_data();
    void entryCap();
    void sharedDataCountsEveryEntry();

private:
    // Recreated in init, so each test and data row starts from an empty folder that is deleted
    // afterwards.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_target;
};

void tst_UnZip::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Only a path; the folder itself is not created here.
    m_target = m_dir->filePath("target");
}

void tst_UnZip::extractsArchiveOfZipTool()
{
    QVERIFY(QDir().mkpath(m_dir->filePath("src/sub")));
    QFile top(m_dir->filePath("src/baseseg.csv"));
    QVERIFY(top.open(QIODevice::WriteOnly));
    top.write("1380000,北京,北京\r\n");
    top.close();
    QVERIFY(QFile::copy(top.fileName(), m_dir->filePath("src/sub/inner.csv")));
    // Both tools pack src from inside it, so entries get relative names like sub/inner.csv, and
    // the archives land beside src.
    QCOMPARE(runArchiveTool("zip", {"-qr", "../tool.zip", "."}, nullptr, m_dir->filePath("src")), 0);
    QCOMPARE(runArchiveTool("7z", {"a", "-tzip", "-bd", "../seven.zip", "."}, nullptr,
                            m_dir->filePath("src")), 0);

    for (const QString &archive : {m_dir->filePath("tool.zip"), m_dir->filePath("seven.zip")}) {
        // The target is cleared between the two archives, so the second run cannot pass on files
        // left by the first.
        QDir(m_target).removeRecursively();
        UnZip unzip;
        QCOMPARE(unzip.openArchive(archive), UnZip::Ok);
        // With options 1, folder parts are kept, as the expected tree shows.
        QCOMPARE(unzip.extractAll(m_target, UnZip::ExtractionOptions(1)), UnZip::Ok);
        QCOMPARE(tree(m_target), QStringList({"baseseg.csv", "sub", "sub/inner.csv"}));
        QCOMPARE(readFile(m_target + "/baseseg.csv"), readFile(top.fileName()));
    }
}

void tst_UnZip::withoutPathsFilesLandInFolder()
{
    const QString archive = m_dir->filePath("a.zip");
    QVERIFY(writeArchive(archive, {{"dir/", {}}, {"dir/a.txt", "a"}, {"b.txt", "b"}}));
    UnZip unzip;
    QCOMPARE(unzip.openArchive(archive), UnZip::Ok);
    // With default options, folder parts are dropped: dir/a.txt lands as a.txt, and the dir/ entry
    // makes no folder.
    QCOMPARE(unzip.extractAll(m_target, UnZip::ExtractionOptions()), UnZip::Ok);
    QCOMPARE(tree(m_target), QStringList({"a.txt", "b.txt"}));
}

void tst_UnZip::replacesFilesOfSameName()
{
    QVERIFY(QDir().mkpath(m_target));
    QFile old(m_target + "/dynamicseg.csv");
    QVERIFY(old.open(QIODevice::WriteOnly));
    // This is longer than the new content, so a write that kept the old length would leave a tail
    // and fail the comparison.
    old.write("old content that is longer than the new one");
    old.close();

    const QString archive = m_dir->filePath("a.zip");
    QVERIFY(writeArchive(archive, {{"dynamicseg.csv", "new"}}));
    UnZip unzip;
    QCOMPARE(unzip.openArchive(archive), UnZip::Ok);
    QCOMPARE(unzip.extractAll(m_target, UnZip::ExtractionOptions(1)), UnZip::Ok);
    QCOMPARE(readFile(m_target + "/dynamicseg.csv"), QByteArray("new"));
    // The archive is released with the reader and can then be removed.
    unzip.closeArchive();
    QVERIFY(QFile::remove(archive));
}

void tst_UnZip::entryNamesDecoded_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("utf8Flag");
    QTest::addColumn<QString>("expected");
    const QString chinese = QStringLiteral("号码文件.txt");
    QTest::newRow("marked UTF-8") << chinese.toUtf8() << true << chinese;
    // Valid UTF-8 without the flag must still be read as UTF-8.
    QTest::newRow("unmarked UTF-8") << chinese.toUtf8() << false << chinese;
    // Unflagged GBK bytes are not valid UTF-8, yet the test expects the same Chinese name.
    QTest::newRow("GBK of Windows") << QTextCodec::codecForName("GBK")->fromUnicode(chinese) << false
                                    << chinese;
    QTest::newRow("ASCII") << QByteArray("list.txt") << false << QStringLiteral("list.txt");
}

void tst_UnZip::entryNamesDecoded()
{
    QFETCH(QByteArray, raw);
    QFETCH(bool, utf8Flag);
    QFETCH(QString, expected);
    const QString archive = m_dir->filePath("names.zip");
    QVERIFY(writeArchive(archive, {{raw, "13800000000\r\n"}}, utf8Flag));
    UnZip unzip;
    QCOMPARE(unzip.openArchive(archive), UnZip::Ok);
    QCOMPARE(unzip.extractAll(m_target, UnZip::ExtractionOptions(1)), UnZip::Ok);
    // Exactly one file, under its decoded name.
    QCOMPARE(tree(m_target), QStringList{expected});
}

void tst_UnZip::unsafeArchiveWritesNothing_data()
{
    QTest::addColumn<QList<TestEntry>>("entries");
    // A harmless entry goes first: it must not be written either, so the whole archive has to be
    // judged before any file is made.
    const TestEntry good{"good.txt", "good"};
    QTest::newRow("parent folder") << QList<TestEntry>{good, {"../evil.txt", "evil"}};
    QTest::newRow("parent inside path") << QList<TestEntry>{good, {"sub/../../evil.txt", "evil"}};
    QTest::newRow("absolute path") << QList<TestEntry>{good, {"/tmp/evil.txt", "evil"}};
    QTest::newRow("backslashes") << QList<TestEntry>{good, {"..\\evil.txt", "evil"}};
    QTest::newRow("drive letter") << QList<TestEntry>{good, {"C:evil.txt", "evil"}};
    QTest::newRow("link out") << QList<TestEntry>{good, {"link.txt", "../evil.txt", true}};
    // The same name twice: a link and then a file that would be written through it.
    QTest::newRow("link then file") << QList<TestEntry>{{"a.txt", "../evil.txt", true}, {"a.txt", "evil"}};
    // Even a link that points inside the target is refused.
    QTest::newRow("link inside") << QList<TestEntry>{good, {"link.txt", "good.txt", true}};
    // The system would cut the name at the NUL and write to the target's parent.
    QTest::newRow("NUL after parent")
        << QList<TestEntry>{good, {QByteArray("..\0evil.txt", 11), "evil"}};
    // A NUL inside a folder path; cut at the NUL, the name would become sub/a.
    QTest::newRow("NUL inside name")
        << QList<TestEntry>{good, {QByteArray("sub/a\0.txt", 10), "evil"}};
    QTest::newRow("control character") << QList<TestEntry>{good, {"a\nb.txt", "evil"}};
    QTest::newRow("DEL character") << QList<TestEntry>{good, {"a\x7f.txt", "evil"}};
    // U+0085 encoded as UTF-8, a control character beyond ASCII.
    QTest::newRow("C1 control in UTF-8") << QList<TestEntry>{good, {"a\xc2\x85.txt", "evil"}};
    QTest::newRow("empty piece") << QList<TestEntry>{good, {"sub//a.txt", "evil"}};
    QTest::newRow("dot piece") << QList<TestEntry>{good, {"./a.txt", "evil"}};
    QTest::newRow("only a separator") << QList<TestEntry>{good, {"/", ""}};
    QTest::newRow("leading backslash") << QList<TestEntry>{good, {"\\evil.txt", "evil"}};
    QTest::newRow("drive with backslash") << QList<TestEntry>{good, {"c:\\evil.txt", "evil"}};
}

void tst_UnZip::unsafeArchiveWritesNothing()
{
    QFETCH(QList<TestEntry>, entries);
    const QString archive = m_dir->filePath("evil.zip");
    QVERIFY(writeArchive(archive, entries));
    const QStringList before = tree(m_dir->path());

    // Each row is tried both with and without folder parts, so flattening names must not make them
    // acceptable.
    for (const int options : {1, 0}) {
        UnZip unzip;
        QCOMPARE(unzip.openArchive(archive), UnZip::Ok);
        QCOMPARE(unzip.extractAll(m_target, UnZip::ExtractionOptions(options)), UnZip::UnsafeEntry);
        QCOMPARE(tree(m_target), QStringList());
        // Nothing appears beside the target; only the empty target folder itself may have been
        // created.
        QCOMPARE(tree(m_dir->path()), QStringList(before) << "target");
        // The absolute name must not have been written at its own path.
        QVERIFY(!QFile::exists("/tmp/evil.txt"));
    }
}

void tst_UnZip::linksInTargetNotFollowed()
{
    const QString outside = m_dir->filePath("outside");
    QVERIFY(QDir().mkpath(outside));
    QVERIFY(QDir().mkpath(m_target));
    QFile victim(outside + "/victim.txt");
    QVERIFY(victim.open(QIODevice::WriteOnly));
    victim.write("victim");
    victim.close();
    // Inside the target, sub links to a folder outside it and a.txt links to a file outside it.
    QVERIFY(QFile::link(outside, m_target + "/sub"));
    QVERIFY(QFile::link(victim.fileName(), m_target + "/a.txt"));

    // Through a linked folder: refused.
    const QString throughFolder = m_dir->filePath("folder.zip");
    QVERIFY(writeArchive(throughFolder, {{"sub/victim.txt", "evil"}}));
    UnZip unzip;
    QCOMPARE(unzip.openArchive(throughFolder), UnZip::Ok);
    QCOMPARE(unzip.extractAll(m_target, UnZip::ExtractionOptions(1)), UnZip::UnsafeEntry);

    // Onto a linked file: the link is replaced, its target kept.
    const QString ontoLink = m_dir->filePath("file.zip");
    QVERIFY(writeArchive(ontoLink, {{"a.txt", "new"}}));
    // The same reader opens a second archive.
    QCOMPARE(unzip.openArchive(ontoLink), UnZip::Ok);
    QCOMPARE(unzip.extractAll(m_target, UnZip::ExtractionOptions(1)), UnZip::Ok);
    // The link itself gives way to a regular file instead of being written through.
    QVERIFY(!QFileInfo(m_target + "/a.txt").isSymLink());
    QCOMPARE(readFile(m_target + "/a.txt"), QByteArray("new"));
    QCOMPARE(readFile(victim.fileName()), QByteArray("victim"));
}

void tst_UnZip::damagedEntryKeepsFormerFile()
{
    QVERIFY(QDir().mkpath(m_target));
    QFile old(m_target + "/baseseg.csv");
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    const QString archive = m_dir->filePath("damaged.zip");
    QVERIFY(writeArchive(archive, {{"baseseg.csv", "stored content of the entry"}}));
    QFile file(archive);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const int at = bytes.indexOf("stored content");
    QVERIFY(at > 0);
    // One changed byte of stored data leaves the headers valid, so the archive opens and the
    // damage shows only as a checksum failure during extraction.
    bytes[at] = 'X';
    file.seek(0);
    file.write(bytes);
    file.close();

    UnZip unzip;
    QCOMPARE(unzip.openArchive(archive), UnZip::Ok);
    const UnZip::ErrorCode code = unzip.extractAll(m_target, UnZip::ExtractionOptions(1));
    QCOMPARE(code, UnZip::Corrupted);
    unzip.closeArchive();
    // No partial or temporary file remains beside the former one.
    QCOMPARE(tree(m_target), QStringList{"baseseg.csv"});
    QCOMPARE(readFile(m_target + "/baseseg.csv"), QByteArray("old"));
}

void tst_UnZip::aFileCutByAFullDiskFailsAndKeepsTheFormerFile_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("a small file") << 1000;
    // Just past 64 KiB, so the write fails only near the file's end.
    QTest::newRow("the last block of a larger file") << 64 * 1024 + 1000;
}

// A file's last bytes are written out only as it takes its name: a disk that fills then leaves
// it cut, which must neither be reported as extracted nor take the former file's place.
void tst_UnZip::aFileCutByAFullDiskFailsAndKeepsTheFormerFile()
{
    QFETCH(int, size);
    QVERIFY(QDir().mkpath(m_target));
    QFile old(m_target + "/baseseg.csv");
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    const QString archive = m_dir->filePath("a.zip");
    QVERIFY(writeArchive(archive, {{"baseseg.csv", QByteArray(size, '7')}}));

    UnZip unzip;
    QCOMPARE(unzip.openArchive(archive), UnZip::Ok);
    UnZip::ErrorCode code;
    {
        // Files may not grow to the entry's size while this object lives; the braces end the limit
        // before the second extraction.
        const FileSizeLimit full(rlim_t(size - 1));
        QVERIFY(full.isActive());
        code = unzip.extractAll(m_target, UnZip::ExtractionOptions(1));
    }
    // The cut file is reported as a failure, not as extracted.
    QCOMPARE(code, UnZip::WriteFailed);
    QCOMPARE(tree(m_target), QStringList{"baseseg.csv"});
    QCOMPARE(readFile(m_target + "/baseseg.csv"), QByteArray("old"));

    // With room for it, the same archive is extracted.
    QCOMPARE(unzip.extractAll(m_target, UnZip::ExtractionOptions(1)), UnZip::Ok);
    QCOMPARE(readFile(m_target + "/baseseg.csv"), QByteArray(size, '7'));
}

void tst_UnZip::openFailures_data()
{
    QTest::addColumn<QByteArray>("content");
    // Empty content means no file is written, so the archive is missing.
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("not a zip") << QByteArray("plain text, no archive");
    // A local header signature and a few bytes, with nothing after them.
    QTest::newRow("truncated") << QByteArray("PK\x03\x04\x14\x00", 6);
}

void tst_UnZip::openFailures()
{
    QFETCH(QByteArray, content);
    const QString archive = m_dir->filePath("bad.zip");
    if (!content.isEmpty()) {
        QFile file(archive);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    UnZip unzip;
    QCOMPARE(unzip.openArchive(archive), UnZip::OpenFailed);
    // After a failed open, extracting reports that no archive is open.
    QCOMPARE(unzip.extractAll(m_target, UnZip::ExtractionOptions(1)), UnZip::NoOpenArchive);
    // Not even the target folder is created.
    QVERIFY(!QFileInfo::exists(m_target));
}

void tst_UnZip::errorTexts()
{
    const UnZip unzip;
    QSet<QString> texts;
    // Each code from Ok to TooManyEntries; a set of TooManyEntries + 1 texts requires Ok to be 0,
    // the codes to run without gaps and every text to be distinct.
    for (int code = UnZip::Ok; code <= UnZip::TooManyEntries; ++code)
        texts << unzip.formatError(UnZip::ErrorCode(code));
    QCOMPARE(texts.size(), UnZip::TooManyEntries + 1);
    QVERIFY(!texts.contains(QString()));
}

void tst_UnZip::sizeCap_data()
{
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("extracted");
    const qint64 cap = UnZip::MaxExtractedSize;
    // Two halves together stay within the cap, so extraction goes ahead.
    QTest::newRow("at the cap") << QList<qint64>{cap / 2, cap / 2} << qint64(0) << true;
    QTest::newRow("one entry past the cap") << QList<qint64>{cap + 1} << qint64(0) << false;
    // No single entry passes the cap, but the total does by 1000 bytes.
    QTest::newRow("entries together past the cap") << QList<qint64>{1000, cap / 2, cap / 2} << qint64(0) << false;
    // setSizeLimit raises the cap.
    QTest::newRow("past the cap, within a larger limit") << QList<qint64>{1000, cap / 2, cap / 2} << 2 * cap << true;
    // setSizeLimit also lowers it: 2000 bytes pass a 1500-byte limit.
    QTest::newRow("within the cap, past a smaller limit") << QList<qint64>{1000, 1000} << qint64(1500) << false;
}

void tst_UnZip::sizeCap()
{
    QFETCH(QList<qint64>, sizes);
    QFETCH(qint64, limit);
    QFETCH(bool, extracted);
    QVERIFY(QDir().mkpath(m_target));
    QFile old(m_target + "/zeros0.csv");
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    const QString archive = m_dir->filePath("zeros.zip");
    QVERIFY(writeZeros(archive, sizes));
    // The archive stays under 1 MiB, so only the unpacked size can trip the cap.
    QVERIFY(QFileInfo(archive).size() < 1024 * 1024);

    UnZip unzip;
    // Zero leaves the default cap, MaxExtractedSize, in place.
    if (limit > 0)
        unzip.setSizeLimit(limit);
    QCOMPARE(unzip.openArchive(archive), UnZip::Ok);
    QCOMPARE(unzip.extractAll(m_target, UnZip::ExtractionOptions(1)), extracted ? UnZip::Ok : UnZip::TooLarge);
    if (extracted) {
        // Every row that extracts has at least two entries, so zeros1.csv exists.
        QCOMPARE(QFileInfo(m_target + "/zeros1.csv").size(), sizes.at(1));
    } else {
        // A refused archive writes nothing: the former file keeps its content and no other entry
        // appears.
        QCOMPARE(tree(m_target), QStringList{"zeros0.csv"});
        QCOMPARE(readFile(m_target + "/zeros0.csv"), QByteArray("old"));
    }
}

void tst_UnZip::entryCap_data()
{
    QTest::addColumn<int>("entries");
    QTest::newRow("at the cap") << int(UnZip::MaxEntries);
    QTest::newRow("one entry past the cap") << UnZip::MaxEntries + 1;
    // 100,000 entries need the ZIP64 end records; unpacked, they took over a minute.
    QTest::newRow("100,000 entries") << 100000;
}

void tst_UnZip::entryCap()
{
    QFETCH(int, entries);
    const QString archive = m_dir->filePath("entries.zip");
    QFile file(archive);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(StoredZip::manyEntries(entries));
    file.close();

    UnZip unzip;
    QCOMPARE(unzip.openArchive(archive), UnZip::Ok);
    // Entries exactly at MaxEntries are extracted; one more refuses the whole archive.
    const bool extracted = entries <= UnZip::MaxEntries;
    QCOMPARE(unzip.extractAll(m_target, UnZip::ExtractionOptions(1)),
             extracted ? UnZip::Ok : UnZip::TooManyEntries);
    // Either every entry becomes a file, or none does.
    QCOMPARE(tree(m_target).size(), extracted ? entries : 0);
}

// An archive whose headers claim less than its entry holds: the entry is read only as far as
// its claim, fails its checksum, and nothing is written.
void tst_UnZip::understatedSizeWritesNothing()
{
    const QString archive = m_dir->filePath("understated.zip");
    QVERIFY(writeArchive(archive, {{"baseseg.csv", QByteArray(1000, 'x')}}));
    QFile file(archive);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // Writes 10 into the 32-bit little-endian field at that offset.
    auto claim = [&bytes](int at) {
        bytes[at] = 10;
        bytes[at + 1] = bytes[at + 2] = bytes[at + 3] = 0;
    };
    // The archive begins with the entry's local header.
    QVERIFY(bytes.startsWith("PK\x03\x04"));
    claim(18); // compressed size in the local header
    claim(22); // uncompressed size
    // The central directory record of the single entry.
    const int central = bytes.indexOf("PK\x01\x02");
    QVERIFY(central > 0);
    // The same two sizes in the central record, at offsets 20 and 24, so both headers agree and
    // the archive opens.
    claim(central + 20);
    claim(central + 24);
    file.seek(0);
    file.write(bytes);
    file.close();

    UnZip unzip;
    QCOMPARE(unzip.openArchive(archive), UnZip::Ok);
    // Only 10 of the 1000 stored bytes are read, and their checksum does not match.
    QCOMPARE(unzip.extractAll(m_target, UnZip::ExtractionOptions(1)), UnZip::Corrupted);
    QCOMPARE(tree(m_target), QStringList());
}

// Entries of one archive may all point at the same compressed data: a few kilobytes that
// unpack once per entry. Each entry counts towards the cap.
void tst_UnZip::sharedDataCountsEveryEntry()
{
    const QString source = m_dir->filePath("one.zip");
    const qint64 entrySize = 4 * 1024 * 1024;
    QVERIFY(writeZeros(source, {entrySize}));
    QFile file(source);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    // The central record lies between these two offsets; before it sits the single local header
    // with its data.
    const int central = bytes.indexOf("PK\x01\x02");
    const int end = bytes.indexOf("PK\x05\x06");
    QVERIFY(central > 0 && end > central);

    // The one central record repeated under names of the same length, all at offset 0.
    const QByteArray record = bytes.mid(central, end - central);
    const QByteArray name = "zeros0.csv";
    const int nameAt = record.indexOf(name);
    QVERIFY(nameAt > 0);
    // Four entries more than the cap can hold: the data is stored once but counted once per entry.
    const int entries = int(UnZip::MaxExtractedSize / entrySize) + 4;
    QByteArray directory;
    for (int i = 0; i < entries; ++i) {
        QByteArray copy = record;
        // Zero-padded three-digit numbers keep the name at 10 bytes like zeros0.csv, so the
        // record's length fields stay right, and its local header offset stays 0.
        copy.replace(nameAt, name.size(), QStringLiteral("zer%1.csv").arg(i, 3, 10, QLatin1Char('0')).toLatin1());
        directory += copy;
    }
    QByteArray tail = bytes.mid(end);
    // Little-endian writers for the end record's fields.
    auto put16 = [&tail](int at, int value) {
        tail[at] = char(value & 0xff);
        tail[at + 1] = char(value >> 8);
    };
    auto put32 = [&tail](int at, qint64 value) {
        for (int i = 0; i < 4; ++i)
            tail[at + i] = char((value >> (8 * i)) & 0xff);
    };
    // End record fields: entries on this disk at 8, total entries at 10, directory size at 12; the
    // directory's offset is unchanged because it still follows the one local entry.
    put16(8, entries);
    put16(10, entries);
    put32(12, directory.size());
    const QString archive = m_dir->filePath("shared.zip");
    QFile out(archive);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes.left(central) + directory + tail);
    out.close();
    // The archive stays small although it unpacks to more than the cap.
    QVERIFY(QFileInfo(archive).size() < 256 * 1024);

    UnZip unzip;
    QCOMPARE(unzip.openArchive(archive), UnZip::Ok);
    QCOMPARE(unzip.extractAll(m_target, UnZip::ExtractionOptions(1)), UnZip::TooLarge);
    // The refusal comes before any entry is written.
    QCOMPARE(tree(m_target), QStringList());
}

QTEST_GUILESS_MAIN(tst_UnZip)
#include "tst_UnZip.moc"
