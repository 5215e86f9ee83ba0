/*
 * Qt Test cases for FilePrepare, which checks an uploaded number file or segment file, unpacks
 * archives into a work folder under the temporary folder and packs the numbers into a zip. Each
 * test builds its input in a private temporary directory, using helpers that write text files, zip
 * archives, hand-built RAR archives and tool-made 7z archives. It then runs chkFileInfo or prepare
 * and compares the count, the reply message, the last upload name and what is left in the work
 * folder. The work folder is <temp>/KOVUnzipFile/<module>/<sub-module>/, with the module named
 * after the process id and the sub-module after the running test function, so tests never share
 * files. Before each test, init removes the two count-limit rows from sys.config so the default
 * limits apply.
 */
#include <core/engine/FilePrepare.h>

#include <database/TempFolder.h>
#include <kovzip/Zip.h>

#include "FileTestHelpers.h"

#include <ArchiveTool.h>
#include <DbTestFixture.h>
#include <SqlTestHelpers.h>

#include <QtTest>

namespace {

// Reply expected when a number file holds too few or too many numbers; the defaults it names are
// 1000 and 500000.
const QString kTooFew = QStringLiteral("每个号码文件号码数量至少1000,号码总数最多500000");
// Reply expected for every archive that cannot be unpacked, holds no TXT entry, would unpack too
// large, needs a password or has a refused folder name.
const QString kCannotUnpack = QStringLiteral("压缩包无法解压或者没有包含有效的TXT文件");
// Reply expected when a segment file's segment count is out of range.
const QString kSegmentCount = QStringLiteral("文件号码数量至少1000,号码总数最多500000");

// Builds count CRLF-terminated 11-digit numbers starting at 13800000000 + first; each line is 11
// digits plus CRLF, 13 bytes, hence the reserve. Calls with the same first give identical numbers,
// which the duplicate case relies on.
QByteArray numberLines(int count, int first = 0)
{
    QByteArray text;
    text.reserve(count * 13);
    for (int i = first; i < first + count; ++i)
        text += QByteArray::number(13800000000LL + i) + "\r\n";
    return text;
}

// Builds count 7-digit segments starting at 1380000, one per CRLF line.
QByteArray segmentLines(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += QByteArray::number(1380000 + i) + "\r\n";
    return text;
}

// Bitwise reflected CRC-32 with polynomial 0xedb88320, start value all ones and a final inversion,
// as zip and RAR use. 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so
// the polynomial is XORed in only for odd values.
quint32 crc32Of(const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A RAR 4 archive of one file, by hand: no tool here writes RAR. Method 0x30 stores the
// data; 0x33 claims the usual compression, which needs the non-free RAR codec.
QByteArray rarArchive(const QByteArray &name, const QByteArray &data, quint8 method)
{
    // Prefixes a header body with the low 16 bits of its CRC-32, little-endian. The body starts at
    // the type byte, so the CRC covers everything after the two CRC bytes.
    auto block = [](const QByteArray &body) {
        const quint16 crc = quint16(crc32Of(body));
        return QByteArray(1, char(crc & 0xff)) + char(crc >> 8) + body;
    };
    QByteArray main;
    QDataStream mainStream(&main, QIODevice::WriteOnly);
    mainStream.setByteOrder(QDataStream::LittleEndian);
    // Main header of type 0x73 with size 13: 2 CRC bytes, 1 type byte, 2 flag bytes, 2 size bytes
    // and 6 reserved bytes.
    mainStream << quint8(0x73) << quint16(0) << quint16(13) << quint16(0) << quint32(0);

    QByteArray file;
    QDataStream fileStream(&file, QIODevice::WriteOnly);
    fileStream.setByteOrder(QDataStream::LittleEndian);
    // File header of type 0x74. Its size counts 32 fixed bytes plus the name, and the packed and
    // unpacked sizes are equal because the data follows unchanged.
    fileStream << quint8(0x74) << quint16(0x8000) << quint16(32 + name.size()) << quint32(data.size())
               << quint32(data.size()) << quint8(3) << crc32Of(data) << quint32(0x5A000000)
               << quint8(20) << method << quint16(name.size()) << quint32(0x20);
    fileStream.writeRawData(name.constData(), name.size());

    // Signature, main header, file header, the raw data and a fixed closing block, in that order.
    return QByteArray("Rar!\x1a\x07\x00", 7) + block(main) + block(file) + data
           + QByteArray("\xc4\x3d\x7b\x00\x40\x07\x00", 7);
}

// Lists entry names one per line with unzip -Z1. On a tool failure it returns a single
// "<unreadable>" entry, so a comparison fails visibly instead of matching an empty list.
QStringList archiveListing(const QString &zipPath)
{
    QByteArray listing;
    if (runArchiveTool("unzip", {"-Z1", zipPath}, &listing) != 0)
        return {"<unreadable>"};
    return QString::fromUtf8(listing).split('\n', Qt::SkipEmptyParts);
}

} // namespace

class tst_FilePrepare : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void sizeLimits_data();
    void sizeLimits();
    void numberCounts_data();
    void numberCounts();
    void configuredLimits();
    void textFilePacked();
    void archiveTextFilesOfAnyCaseRepacked();
    void archiveTotalAboveMaximum();
    void archiveFormats_data();
    void archiveFormats();
    void unsafeArchiveStaysInWorkFolder();
    void oversizedUnpackingRefused();
    void segmentCounts_data();
    void segmentCounts();
    void workFolderLeftoversRemovedByUnpacking();
    void missingTextFileFailsToOpen();
    void failedPackingReported();
    void defaultFolderNames();
    void folderNamesOtherThanOnePlainNameRefused_data();
    void wildcardCharactersInNamesTakenLiterally_data();
    void wildcardCharactersInNamesTakenLiterally();
    void passwordArchivesFailAtOnce_data();
    void passwordArchivesFailAtOnce();
    void folderNamesOtherThanOnePlainNameRefused();

private:
    QString writeFile(const QString &name, const QByteArray &content);
    QString zipOf(const QString &name, const QMap<QString, QByteArray> &files);
    QString workFolder() const;

    // Database connection used both by FilePrepare's config lookup and by SqlTest::exec;
    // initTestCase requires it to be open.
    DbTestFixture m_db;
    // Private directory that holds every input file and archive the tests build.
    QTemporaryDir m_dir;
    // Module folder name, unique per process so concurrent runs do not share the work folder.
    QString m_module;
    // Sub-module folder name, reset to the current test function's name in init.
    QString m_subModule;
};

void tst_FilePrepare::initTestCase()
{
    QVERIFY(m_db.isOpen());
    QVERIFY(m_dir.isValid());
    // Example: process id 4242 gives module "tst4242"; cleanupTestCase removes that whole folder.
    m_module = QStringLiteral("tst%1").arg(QCoreApplication::applicationPid());
}

void tst_FilePrepare::init()
{
    // Each test works in a folder of its own.
    m_subModule = QString::fromLatin1(QTest::currentTestFunction());
    // Clearing both limit rows makes every test start from the default limits; configuredLimits
    // inserts its own rows afterwards.
    QVERIFY(SqlTest::exec("delete from sys.config where name in ('JSJCpnumMinSize','JSJCpnumMaxSize')"));
}

void tst_FilePrepare::cleanupTestCase()
{
    // Removes only this run's module folder; defaultFolderNames deletes its file under m/c by
    // itself.
    QDir(TempFolder::path() + "/KOVUnzipFile/" + m_module).removeRecursively();
}

// Writes content under m_dir, creating parent folders. It returns an empty path if opening or a
// full write fails, so callers that check the result see the failure.
QString tst_FilePrepare::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = m_dir.filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return path;
}

// Writes each entry into "<name>.in/" and zips those files into <name> in m_dir. It returns an
// empty path if any Zip step fails.
QString tst_FilePrepare::zipOf(const QString &name, const QMap<QString, QByteArray> &files)
{
    QStringList paths;
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        paths << writeFile(QStringLiteral("%1.in/%2").arg(name, it.key()), it.value());
    const QString archive = m_dir.filePath(name);
    Zip zip;
    if (zip.createArchive(archive, true) != Zip::Ok || zip.addFiles(paths, Zip::AutoFull) != Zip::Ok
        || zip.closeArchive() != Zip::Ok)
        return QString();
    return archive;
}

// Ends with a slash so callers can append a file name directly.
QString tst_FilePrepare::workFolder() const
{
    return QStringLiteral("%1/KOVUnzipFile/%2/%3/").arg(TempFolder::path(), m_module, m_subModule);
}

void tst_FilePrepare::sizeLimits_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("message"); // empty: accepted

    // The three limits below are 14680064 = 14 × 1048576 bytes for text, 2097152 = 2 × 1048576 for
    // segments and 5242880 = 5 × 1048576 for archives; each is accepted one byte below and refused
    // at the limit.
    const QString text = QStringLiteral("TXT格式的文件大小不能大于13M");
    const QString segment = QStringLiteral("号段文件不能大于1M");
    const QString archive = QStringLiteral("压缩包格式的文件大小不能大于4M");
    QTest::newRow("text at limit") << "a.txt" << "1" << qint64(14680063) << QString();
    QTest::newRow("text above") << "a.txt" << "1" << qint64(14680064) << text;
    // Suffix matching ignores case, as "a.Zip" below also shows.
    QTest::newRow("TXT above") << "a.TXT" << "1" << qint64(14680064) << text;
    QTest::newRow("segment at limit") << "s.txt" << "2" << qint64(2097151) << QString();
    QTest::newRow("segment above") << "s.txt" << "2" << qint64(2097152) << segment;
    // A segment file larger than the text limit still gets the segment message, so the segment
    // check decides first.
    QTest::newRow("segment above both") << "s.txt" << "2" << qint64(14680064) << segment;
    QTest::newRow("zip at limit") << "a.zip" << "1" << qint64(5242879) << QString();
    QTest::newRow("Zip above") << "a.Zip" << "1" << qint64(5242880) << archive;
    QTest::newRow("7z above") << "a.7z" << "1" << qint64(5242880) << archive;
    QTest::newRow("rar at limit") << "a.rar" << "1" << qint64(5242879) << QString();
    // Type "2" accepts only TXT, so a 7z segment upload is refused for its format before any size
    // check.
    QTest::newRow("segment archive") << "s.7z" << "2" << qint64(6 * 1048576) << QStringLiteral("号段文件只能是TXT格式");
    QTest::newRow("other suffix") << "a.doc" << "1" << qint64(10) << QStringLiteral("该文件格式无法处理");
    QTest::newRow("no suffix") << "numbers" << "1" << qint64(10) << QStringLiteral("该文件格式无法处理");
}

void tst_FilePrepare::sizeLimits()
{
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(qint64, size);
    QFETCH(QString, message);
    QFile file(m_dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // chkFileInfo looks only at the name and size, so a zero-filled file of the right length is
    // enough.
    QVERIFY(file.resize(size)); // sparse: the size is all that counts here
    file.close();

    FilePrepare prepare(file.fileName(), type, false, m_module, m_subModule);
    // An empty message column means the file must pass and leave the reply empty.
    QCOMPARE(prepare.chkFileInfo(), message.isEmpty());
    QCOMPARE(prepare.getRtnMsg(), message);
}

void tst_FilePrepare::numberCounts_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("count"); // -1: refused with the per-file message

    QTest::newRow("minimum") << numberLines(1000) << 1000;
    QTest::newRow("one below minimum") << numberLines(999) << -1;
    // Blanks and tabs around a number are trimmed, so the number counts and makes up the 1000th.
    QTest::newRow("blanks around a number") << numberLines(999) + " \t13900000000  \r\n" << 1000;
    // Neither line counts: one number has text before it, the other has 12 digits, so the total
    // stays at 999.
    QTest::newRow("number among text") << numberLines(999) + "tel 13900000000\r\n139000000001\r\n" << -1;
    // Neither line counts: one does not start like a mobile number, the other has a trailing
    // letter.
    QTest::newRow("not mobile numbers") << numberLines(999) + "12345678901\r\n14200000000x\r\n" << -1;
    // Both halves hold the same 500 numbers; each line counts, giving 1000.
    QTest::newRow("duplicates count") << numberLines(500) + numberLines(500) << 1000;
    QTest::newRow("maximum") << numberLines(500000) << 500000;
    // Above the maximum, the reply is the same message as below the minimum.
    QTest::newRow("one above maximum") << numberLines(500001) << -1;
}

void tst_FilePrepare::numberCounts()
{
    QFETCH(QByteArray, content);
    QFETCH(int, count);
    const QString file = writeFile("numbers.txt", content);

    FilePrepare prepare(file, "1", false, m_module, m_subModule);
    QCOMPARE(prepare.prepare(), count >= 0);
    if (count >= 0) {
        QCOMPARE(prepare.getCount(), count);
        QCOMPARE(prepare.getRtnMsg(), QString());
    } else {
        QCOMPARE(prepare.getRtnMsg(), kTooFew);
    }
}

void tst_FilePrepare::configuredLimits()
{
    // With limits of 3 and 5, three numbers pass and two fail, and the reply embeds the configured
    // values instead of 1000 and 500000.
    QVERIFY(SqlTest::exec("insert into sys.config values('JSJCpnumMinSize','3')"));
    QVERIFY(SqlTest::exec("insert into sys.config values('JSJCpnumMaxSize','5')"));
    const QString ok = writeFile("three.txt", numberLines(3));
    FilePrepare three(ok, "1", false, m_module, m_subModule);
    QVERIFY(three.prepare());
    QCOMPARE(three.getCount(), 3);

    FilePrepare two(writeFile("two.txt", numberLines(2)), "1", false, m_module, m_subModule);
    QVERIFY(!two.prepare());
    QCOMPARE(two.getRtnMsg(), QStringLiteral("每个号码文件号码数量至少3,号码总数最多5"));
}

void tst_FilePrepare::textFilePacked()
{
    // Only the last suffix is replaced: "list.2012.txt" is packed as "list.2012.zip" in the work
    // folder.
    const QString file = writeFile("list.2012.txt", numberLines(1200));
    FilePrepare prepare(file, "1", false, m_module, m_subModule);
    QVERIFY(prepare.prepare());
    QCOMPARE(prepare.getCount(), 1200);
    const QString zipPath = workFolder() + "list.2012.zip";
    QCOMPARE(prepare.getLastUploadFileName(), zipPath);
    QCOMPARE(archiveListing(zipPath), QStringList{"list.2012.txt"});
    QByteArray packed;
    QCOMPARE(runArchiveTool("unzip", {"-p", zipPath}, &packed), 0);
    // The packed entry is byte for byte the uploaded text, CRLFs included.
    QCOMPARE(packed, numberLines(1200));
}

void tst_FilePrepare::archiveTextFilesOfAnyCaseRepacked()
{
    // Entries ending in .TXT and .Txt are both taken as text, while readme.md is neither counted
    // nor repacked, so the count is 1000 + 1500 = 2500.
    const QString archive = zipOf("upload.ZIP", {{"A.TXT", numberLines(1000)},
                                                 {"b.Txt", numberLines(1500, 5000)},
                                                 {"readme.md", numberLines(2000)}});
    QVERIFY(!archive.isEmpty());
    FilePrepare prepare(archive, "1", false, m_module, m_subModule);
    QVERIFY2(prepare.prepare(), qPrintable(prepare.getRtnMsg()));
    QCOMPARE(prepare.getCount(), 2500);
    // The repacked archive's name uses a lower-case suffix even though the upload's is upper case.
    const QString zipPath = workFolder() + "upload.zip";
    QCOMPARE(prepare.getLastUploadFileName(), zipPath);
    QStringList listed = archiveListing(zipPath);
    listed.sort();
    QCOMPARE(listed, QStringList({"A.TXT", "b.Txt"}));
}

void tst_FilePrepare::archiveTotalAboveMaximum()
{
    // One number above the maximum in all, each file well within it.
    const QString archive = zipOf("two.zip", {{"one.txt", numberLines(250000)},
                                              {"two.txt", numberLines(250001, 250000)}});
    FilePrepare prepare(archive, "1", false, m_module, m_subModule);
    QVERIFY(!prepare.prepare());
    QCOMPARE(prepare.getRtnMsg(), QStringLiteral("号码总数最多500000"));
}

void tst_FilePrepare::archiveFormats_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // empty: made by 7z from one text file
    QTest::addColumn<bool>("unpacks");

    QTest::newRow("7z archive") << "seven.7z" << QByteArray() << true;
    // Method 0x30 stores the data as is, so the hand-built archive unpacks.
    QTest::newRow("stored rar") << "stored.rar" << rarArchive("a.txt", numberLines(1000), 0x30) << true;
    QTest::newRow("compressed rar") << "packed.rar" << rarArchive("a.txt", numberLines(1000), 0x33) << false;
    // Plain text under a .zip name, which no unpacker can read.
    QTest::newRow("no archive") << "fake.zip" << numberLines(1000) << false;
    QTest::newRow("no text file") << "other.zip" << QByteArray() << false;
}

void tst_FilePrepare::archiveFormats()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, unpacks);
    QString archive;
    if (!content.isEmpty()) {
        archive = writeFile(name, content);
    } else {
        // The "other" row packs a .csv file, leaving the archive with no TXT entry.
        const QString inner = name.startsWith("other") ? "numbers.csv" : "numbers.txt";
        writeFile(name + ".in/" + inner, numberLines(1000));
        archive = m_dir.filePath(name);
        // Running 7z inside the .in folder stores the entry under its plain name.
        QCOMPARE(runArchiveTool("7z", {"a", "-bd", archive, inner}, nullptr, m_dir.filePath(name + ".in")), 0);
    }

    FilePrepare prepare(archive, "1", false, m_module, m_subModule);
    QCOMPARE(prepare.prepare(), unpacks);
    QCOMPARE(prepare.getRtnMsg(), unpacks ? QString() : kCannotUnpack);
    if (unpacks)
        QCOMPARE(prepare.getCount(), 1000);
    // A log of the unpacking run is written whether or not the archive unpacks.
    QVERIFY(QFileInfo(workFolder() + "output.log").isFile());
}

void tst_FilePrepare::unsafeArchiveStaysInWorkFolder()
{
    // Written by hand: an entry climbing out of the folder, and a link beside a real file.
    const QString archive = m_dir.filePath("evil.zip");
    // The entry "../evil.txt" names a path above the unpack folder. link.txt gets Unix mode bits
    // in the top 16 bits of external_attr, with create_system 3 for Unix, so it is stored as a
    // symbolic link whose target is "evil.txt".
    QCOMPARE(runArchiveTool("python3", {"-c", R"(
import sys, zipfile, stat
z = zipfile.ZipFile(sys.argv[1], 'w')
z.writestr('../evil.txt', ''.join('1380000%04d\r\n' % i for i in range(1000)))
link = zipfile.ZipInfo('link.txt')
link.create_system = 3
link.external_attr = (stat.S_IFLNK | 0o777) << 16
z.writestr(link, 'evil.txt')
z.close()
)", archive}), 0);
    const QString parent = QFileInfo(workFolder() + "..").absoluteFilePath();
    const QString root = TempFolder::path();

    FilePrepare prepare(archive, "1", false, m_module, m_subModule);
    QVERIFY2(prepare.prepare(), qPrintable(prepare.getRtnMsg()));
    // Only the 1000 numbers of the real file are counted; the link entry does not add them again.
    QCOMPARE(prepare.getCount(), 1000); // the link is not counted a second time
    QVERIFY(!QFileInfo::exists(parent + "/evil.txt"));
    QVERIFY(!QFileInfo::exists(root + "/KOVUnzipFile/evil.txt"));
    QVERIFY(!QFileInfo::exists(root + "/evil.txt"));
    QVERIFY(!QFileInfo(workFolder() + "link.txt").isSymLink());
    // The climbing entry ends up inside the work folder as plain evil.txt, and it is the only
    // entry repacked.
    QCOMPARE(archiveListing(workFolder() + "evil.zip"), QStringList{"evil.txt"});
}

void tst_FilePrepare::oversizedUnpackingRefused()
{
    // 65 MiB of zeros pack into a small zip.
    QFile big(m_dir.filePath("big.in/zeros.txt"));
    QVERIFY(QDir().mkpath(m_dir.filePath("big.in")));
    QVERIFY(big.open(QIODevice::WriteOnly));
    // resize makes a sparse file of 65 × 1024 × 1024 zero bytes, which packs into a small archive.
    QVERIFY(big.resize(65 * 1024 * 1024));
    big.close();
    const QString archive = m_dir.filePath("bomb.zip");
    Zip zip;
    QCOMPARE(zip.createArchive(archive, true), Zip::Ok);
    QCOMPARE(zip.addFiles({big.fileName()}, Zip::AutoFull), Zip::Ok);
    QCOMPARE(zip.closeArchive(), Zip::Ok);
    // The archive stays under the 5242880-byte archive limit, so only the unpacked size can cause
    // the refusal.
    QVERIFY(QFileInfo(archive).size() < 5242880);
    QVERIFY(big.remove());

    FilePrepare prepare(archive, "1", false, m_module, m_subModule);
    QVERIFY(!prepare.prepare());
    QCOMPARE(prepare.getRtnMsg(), kCannotUnpack);
    // Nothing unpacked is left behind; only the run's log remains.
    QCOMPARE(QDir(workFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"output.log"});
}

void tst_FilePrepare::segmentCounts_data()
{
    QTest::addColumn<int>("segments");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("none") << 0 << false;
    QTest::newRow("one") << 1 << true;
    // Fifty segments is the largest accepted count; zero and fifty-one are refused.
    QTest::newRow("fifty") << 50 << true;
    QTest::newRow("fifty-one") << 51 << false;
}

void tst_FilePrepare::segmentCounts()
{
    QFETCH(int, segments);
    QFETCH(bool, accepted);
    // Each case appends "1420000" and "abc", and neither changes the count, which is segments ×
    // 10000. The count is reported even for refused files.
    const QString file = writeFile("segments.txt", segmentLines(segments) + "1420000\r\nabc\r\n");
    FilePrepare prepare(file, "2", false, m_module, m_subModule);
    QCOMPARE(prepare.prepare(), accepted);
    QCOMPARE(prepare.getCount(), segments * 10000);
    QCOMPARE(prepare.getRtnMsg(), accepted ? QString() : kSegmentCount);
    if (accepted)
        QCOMPARE(prepare.getLastUploadFileName(), file);
}

void tst_FilePrepare::workFolderLeftoversRemovedByUnpacking()
{
    QVERIFY(QDir().mkpath(workFolder() + "keep"));
    const QString leftover = workFolder() + "old.txt";
    // The temporary QFile creates an empty leftover file and closes it at once.
    QFile(leftover).open(QIODevice::WriteOnly);

    // A text upload leaves the folder alone.
    FilePrepare text(writeFile("text.txt", numberLines(1000)), "1", false, m_module, m_subModule);
    QVERIFY(text.prepare());
    QVERIFY(QFileInfo::exists(leftover));

    // An archive upload empties it first, folders aside.
    const QString archive = zipOf("next.zip", {{"next.txt", numberLines(1000)}});
    FilePrepare next(archive, "1", false, m_module, m_subModule);
    // Each deletion is logged at debug level. QTest fails if an expected message never arrives, so
    // these lines also check that old.txt and the text upload's text.zip were removed.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^delete file : \".*/old\\.txt\"$"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^delete file : \".*/text\\.zip\"$"));
    QVERIFY(next.prepare());
    // Sub-folders like "keep" survive. Besides them, only the unpacked entry, its repacked zip and
    // the log remain.
    QCOMPARE(QDir(workFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
             QStringList({"keep", "next.txt", "next.zip", "output.log"}));
}

void tst_FilePrepare::missingTextFileFailsToOpen()
{
    FilePrepare prepare(m_dir.filePath("missing.txt"), "1", false, m_module, m_subModule);
    // The size and suffix check passes for a missing file; the failure shows up only when prepare
    // opens it.
    QVERIFY(prepare.chkFileInfo());
    QVERIFY(!prepare.prepare());
    QVERIFY(!prepare.getRtnMsg().isEmpty());
    QCOMPARE(prepare.getLastUploadFileName(), QString());
}

void tst_FilePrepare::failedPackingReported()
{
    // A folder where the archive should go: the archive program cannot write it.
    QVERIFY(QDir().mkpath(workFolder() + "blocked.zip/inside"));
    FilePrepare prepare(writeFile("blocked.txt", numberLines(1000)), "1", false, m_module, m_subModule);
    QVERIFY(!prepare.prepare());
    QCOMPARE(prepare.getRtnMsg(), QStringLiteral("号码文件压缩失败"));
}

void tst_FilePrepare::defaultFolderNames()
{
    const QString file = writeFile("defaults.txt", numberLines(1000));
    // Empty module and sub-module names fall back to "m" and "c", as the expected path shows.
    FilePrepare prepare(file, "1", false, QString(), QString());
    QVERIFY(prepare.prepare());
    const QString expected = TempFolder::path() + "/KOVUnzipFile/m/c/defaults.zip";
    QCOMPARE(prepare.getLastUploadFileName(), expected);
    // This file lies outside m_module, so cleanupTestCase would not remove it.
    QVERIFY(QFile::remove(expected));
}

void tst_FilePrepare::folderNamesOtherThanOnePlainNameRefused_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("subModule");
    // An empty landing marks rows whose names contain a backslash, NUL or control character and
    // point nowhere else.
    QTest::addColumn<QString>("landing"); // where the work folder would be, for a traversal

    // From the module's folder, the way to a folder of the test outside the private folder.
    const QString moduleFolder = TempFolder::path() + "/KOVUnzipFile/" + m_module;
    const QString victim = m_dir.filePath("victim");
    const QString climb = QDir(moduleFolder).relativeFilePath(victim);
    QVERIFY(climb.startsWith("../"));

    QTest::newRow("sub-module climbing out") << m_module << climb << victim;
    QTest::newRow("module climbing out") << ".." << "../" + climb << victim;
    QTest::newRow("absolute sub-module") << m_module << victim << victim;
    QTest::newRow("sub-module ..") << m_module << ".." << TempFolder::path() + "/KOVUnzipFile";
    // "." and ".." would put the work folder in the module folder or in KOVUnzipFile itself.
    QTest::newRow("sub-module .") << m_module << "." << moduleFolder;
    QTest::newRow("backslash") << m_module << "a\\b" << QString();
    QTest::newRow("nul") << m_module << QString::fromLatin1("a\0b", 3) << QString();
    QTest::newRow("control character") << m_module << "a\tb" << QString();
}

void tst_FilePrepare::folderNamesOtherThanOnePlainNameRefused()
{
    QFETCH(QString, module);
    QFETCH(QString, subModule);
    QFETCH(QString, landing);

    // A file where the traversal lands, which an unpacking would delete.
    const QString kept = landing.isEmpty() ? QString() : QStringLiteral("%1/kept-%2.txt")
                                                             .arg(landing)
                                                             .arg(QCoreApplication::applicationPid());
    if (!kept.isEmpty()) {
        QVERIFY(QDir().mkpath(landing));
        FileTest::writeText(kept, "kept");
    }
    const QString moduleFolder = TempFolder::path() + "/KOVUnzipFile/" + m_module;
    QDir().mkpath(moduleFolder);
    // Snapshots taken before the three uploads; any file created or deleted there makes the final
    // comparisons fail.
    const QStringList before = QDir(moduleFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QStringList landingBefore =
        landing.isEmpty() ? QStringList()
                          : QDir(landing).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    const QString archive = zipOf("traversal.zip", {{"traversal.txt", numberLines(1000)}});
    FilePrepare fromArchive(archive, "1", false, module, subModule);
    // Each of the three upload kinds, archive, text and segment file, must refuse the same folder
    // names.
    QVERIFY(!fromArchive.prepare());
    QCOMPARE(fromArchive.getRtnMsg(), kCannotUnpack);

    FilePrepare fromText(writeFile("traversal.txt", numberLines(1000)), "1", false, module, subModule);
    QVERIFY(!fromText.prepare());
    // No packed file is produced, so there is no upload name.
    QCOMPARE(fromText.getLastUploadFileName(), QString());

    FilePrepare segments(writeFile("segments.txt", segmentLines(3)), "2", false, module, subModule);
    // A segment file is used in place, yet it is still refused for these folder names.
    QVERIFY(!segments.prepare());

    QCOMPARE(QDir(moduleFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    if (!kept.isEmpty()) {
        QCOMPARE(FileTest::content(kept), QByteArray("kept"));
        QCOMPARE(QDir(landing).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), landingBefore);
        QFile::remove(kept);
    }
}

void tst_FilePrepare::wildcardCharactersInNamesTakenLiterally_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("star") << "a*.txt";
    QTest::newRow("question mark") << "a?.txt";
    QTest::newRow("brackets") << "a[b].txt";
}

void tst_FilePrepare::wildcardCharactersInNamesTakenLiterally()
{
    QFETCH(QString, name);
    // Siblings that the name would match as a pattern.
    writeFile("ab.txt", numberLines(1500, 5000));
    writeFile("a1.txt", numberLines(1100, 9000));
    const QString file = writeFile(name, numberLines(1200));

    FilePrepare text(file, "1", false, m_module, m_subModule);
    QVERIFY2(text.prepare(), qPrintable(text.getRtnMsg()));
    // Only the named file's 1200 numbers are counted.
    QCOMPARE(text.getCount(), 1200);
    // Read under a plain name: unzip takes a "*" or "?" in an archive name as a pattern.
    const QString zipPath = m_dir.filePath("text-upload.zip");
    // Removing an earlier copy first lets QFile::copy succeed on every data row, since it does not
    // overwrite.
    QFile::remove(zipPath);
    QVERIFY(QFile::copy(text.getLastUploadFileName(), zipPath));
    QCOMPARE(archiveListing(zipPath), QStringList{name});
    QByteArray packed;
    QCOMPARE(runArchiveTool("unzip", {"-p", zipPath}, &packed), 0);
    QCOMPARE(packed, numberLines(1200));

    // The same names unpacked from an archive are packed once each; the archive's own name
    // is no pattern either.
    zipOf("ab.zip", {{"other.txt", numberLines(1000, 20000)}});
    const QString archive = zipOf(QString(name).replace(".txt", ".zip"),
                                  {{name, numberLines(1200)}, {"ab.txt", numberLines(1500, 5000)}});
    FilePrepare fromArchive(archive, "1", false, m_module, m_subModule);
    QVERIFY2(fromArchive.prepare(), qPrintable(fromArchive.getRtnMsg()));
    // 1200 from the wildcard-named entry plus 1500 from ab.txt; each entry is counted and packed
    // once.
    QCOMPARE(fromArchive.getCount(), 2700);
    const QString repacked = m_dir.filePath("archive-upload.zip");
    QFile::remove(repacked);
    QVERIFY(QFile::copy(fromArchive.getLastUploadFileName(), repacked));
    QStringList listed = archiveListing(repacked);
    listed.sort();
    QStringList expected{name, "ab.txt"};
    expected.sort();
    QCOMPARE(listed, expected);
}

void tst_FilePrepare::passwordArchivesFailAtOnce_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("switches");
    // -tzip makes a password-protected zip, and -mhe=on in the last row also encrypts the 7z entry
    // names.
    QTest::newRow("zip") << "locked.zip" << QStringList{"-tzip", "-psecret"};
    QTest::newRow("7z") << "locked.7z" << QStringList{"-psecret"};
    QTest::newRow("7z with hidden names") << "hidden.7z" << QStringList{"-psecret", "-mhe=on"};
}

void tst_FilePrepare::passwordArchivesFailAtOnce()
{
    QFETCH(QString, name);
    QFETCH(QStringList, switches);
    writeFile(name + ".in/numbers.txt", numberLines(1000));
    const QString archive = m_dir.filePath(name);
    const QStringList arguments = QStringList{"a", "-bd"} + switches + QStringList{archive, "numbers.txt"};
    QCOMPARE(runArchiveTool("7z", arguments, nullptr, m_dir.filePath(name + ".in")), 0);

    FilePrepare prepare(archive, "1", false, m_module, m_subModule);
    QVERIFY(!prepare.prepare());
    QCOMPARE(prepare.getRtnMsg(), kCannotUnpack);
    // Only files are listed, so nothing unpacked remains beside the log.
    QCOMPARE(QDir(workFolder()).entryList(QDir::Files), QStringList{"output.log"});
    // The archiver ended by itself, reporting the error: a run that waited for a password
    // would have been killed at the program's own time limit (30 s), without a report.
    const QByteArray log = FileTest::content(workFolder() + "output.log");
    // The log must contain the archiver's error report, in either spelling.
    QVERIFY2(log.contains("Error") || log.contains("ERROR"), log.constData());
}

QTEST_GUILESS_MAIN(tst_FilePrepare)
#include "tst_FilePrepare.moc"
