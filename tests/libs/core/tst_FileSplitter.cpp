#include <core/engine/FileSplitter.h>

#include <database/TempFolder.h>

#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// Fills the buffer with repeating digits 0 to 9, so size 12 gives "012345678901"; a dropped,
// doubled or reordered pack changes the rejoined bytes.
QByteArray contentOf(int size)
{
    QByteArray content(size, '\0');
    for (int i = 0; i < size; ++i)
        content[i] = char('0' + i % 10);
    return content;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a missing pack fails the comparison instead
    // of aborting the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString md5Of(const QByteArray &content)
{
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
}

// The four fields after the last "." of a pack path: key, count, number, MD5.
QStringList fieldsOf(const QString &pack)
{
    // The suffix starts after the last dot, so dots in the file's own name stay in the base name.
    // For example, "numbers.zip.123456_1_0000000001_<md5>" gives the fields 123456, 1, 0000000001
    // and the MD5.
    return QFileInfo(pack).suffix().split('_');
}

} // namespace

class tst_FileSplitter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void packs_data();
    void packs();
    void nameWithDotsAndUnderscores();
    void resumesWithPacksLeft();
    void newSplitAfterAllPacksSent();
    void cleanupRemovesFolder();
    void cleanupBeforeReadingOnlyLogs();
    void unreadableFileGivesNothing();
    void folderThatCannotBeMadeGivesNothing();
    void failedWriteLeavesNoPack();
    void invalidPackSizeGivesNothing();
    void mergeJoinsFilesInNameOrder();
    void packKeyRange();

private:
    QString writeFile(const QString &name, const QByteArray &content);

    QTemporaryDir m_dir;
    QString m_tag;
};

void tst_FileSplitter::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void tst_FileSplitter::init()
{
    // Pack folders are named by content and tag; a tag per test keeps them apart.
    m_tag = QStringLiteral("tst%1%2").arg(QCoreApplication::applicationPid()).arg(QTest::currentTestFunction());
}

void tst_FileSplitter::cleanup()
{
    // The trailing "*" also matches a tag with more characters after it, so the folder made under
    // m_tag + "x" is removed too.
    const QStringList mine = QDir(TempFolder::path() + "/kovsplit").entryList({"*_" + m_tag + "*"}, QDir::Dirs);
    for (const QString &folder : mine)
        QDir(TempFolder::path() + "/kovsplit/" + folder).removeRecursively();
}

QString tst_FileSplitter::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    // An empty path is returned if the file cannot be opened or the write is short.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return path;
}

void tst_FileSplitter::packs_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("packs");
    QTest::addColumn<int>("count"); // as named in the packs
    // With 10240 bytes per pack: 10241 = 10240 + 1 gives two packs, and 1048576 / 10240 = 102.4
    // rounds up to 103. An empty file still yields one pack, but its name records a count of 0.
    QTest::newRow("exactly one pack") << 10240 << 1 << 1;
    QTest::newRow("one byte more") << 10241 << 2 << 2;
    QTest::newRow("one megabyte") << 1048576 << 103 << 103;
    QTest::newRow("empty file") << 0 << 1 << 0;
}

void tst_FileSplitter::packs()
{
    QFETCH(int, size);
    QFETCH(int, packs);
    QFETCH(int, count);
    const QByteArray content = contentOf(size);
    const QString file = writeFile("numbers.zip", content);
    const QString md5 = md5Of(content);

    FileSplitter splitter(file, m_tag, 10240);
    const QStringList result = splitter.getSplitResult();
    QCOMPARE(result.size(), packs);

    const QString folder = QStringLiteral("%1/kovsplit/%2_%3").arg(TempFolder::path(), md5, m_tag);
    const QString key = fieldsOf(result.first()).value(0);
    // The key is six digits with no leading zero.
    QVERIFY(QRegularExpression("^[1-9][0-9]{5}$").match(key).hasMatch());
    QByteArray joined;
    for (int i = 0; i < result.size(); ++i) {
        const QString expected = QStringLiteral("%1/numbers.zip.%2_%3_%4_%5")
                                     .arg(folder, key)
                                     .arg(count)
                                     .arg(i + 1, 10, 10, QLatin1Char('0'))
                                     .arg(md5);
        QCOMPARE(result.at(i), expected);
        const QByteArray pack = readFile(result.at(i));
        // Every pack but the last is full size.
        QVERIFY(pack.size() == 10240 || i == result.size() - 1);
        joined += pack;
    }
    QCOMPARE(joined, content);
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), packs);
    if (size == 10241)
        QCOMPARE(readFile(result.last()).size(), 1);
    if (size == 10240)
        QVERIFY(result.first().endsWith("_1_0000000001_" + md5));
}

void tst_FileSplitter::nameWithDotsAndUnderscores()
{
    // 25000 bytes at 10240 per pack give 3 packs. The underscores and dots in the name must not
    // add fields to the suffix.
    const QString file = writeFile("list_v2.part.zip", contentOf(25000));
    FileSplitter splitter(file, m_tag, 10240);
    const QStringList result = splitter.getSplitResult();
    QCOMPARE(result.size(), 3);
    for (const QString &pack : result) {
        QCOMPARE(QFileInfo(pack).completeBaseName(), QStringLiteral("list_v2.part.zip"));
        QCOMPARE(fieldsOf(pack).size(), 4);
        QCOMPARE(fieldsOf(pack).value(1), QStringLiteral("3"));
    }
}

void tst_FileSplitter::resumesWithPacksLeft()
{
    const QString file = writeFile("resume.zip", contentOf(30000));
    const QStringList first = FileSplitter(file, m_tag, 10240).getSplitResult();
    QCOMPARE(first.size(), 3);

    // Running the split again hands out the same packs.
    QTest::qWait(3);
    QCOMPARE(FileSplitter(file, m_tag, 10240).getSplitResult(), first);

    // After the first pack was sent, the rest under their first names.
    QVERIFY(QFile::remove(first.first()));
    QCOMPARE(FileSplitter(file, m_tag, 10240).getSplitResult(), first.mid(1));

    // Another tag is another upload.
    const QString other = m_tag + "x";
    const QStringList separate = FileSplitter(file, other, 10240).getSplitResult();
    QCOMPARE(separate.size(), 3);
    // A different tag means a different folder, so none of the names can match.
    QVERIFY(!separate.contains(first.last()));
}

void tst_FileSplitter::newSplitAfterAllPacksSent()
{
    const QString file = writeFile("again.zip", contentOf(20000));
    const QStringList first = FileSplitter(file, m_tag, 10240).getSplitResult();
    for (const QString &pack : first)
        QVERIFY(QFile::remove(pack));
    QTest::qWait(3); // another millisecond, another seed
    const QStringList second = FileSplitter(file, m_tag, 10240).getSplitResult();
    QCOMPARE(second.size(), 2);
    // Once every pack is removed, nothing is left to resume, so the new split draws a new key.
    QVERIFY(fieldsOf(second.first()).value(0) != fieldsOf(first.first()).value(0));
}

void tst_FileSplitter::cleanupRemovesFolder()
{
    const QByteArray content = contentOf(20000);
    const QString file = writeFile("clean.zip", content);
    FileSplitter splitter(file, m_tag, 10240);
    const QStringList packs = splitter.getSplitResult();
    QCOMPARE(packs.size(), 2);
    const QString folder = QFileInfo(packs.first()).path();
    // The expected debug line is a quoted timestamp followed by the removed folder in quotes. If
    // the line is never logged, QTest reports the ignored message as not received.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(
        "^\"\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\" FileSplitter cleanup called\\. \""
        + QRegularExpression::escape(folder) + "\"$"));
    splitter.cleanup();
    QVERIFY(!QFileInfo::exists(folder));
}

void tst_FileSplitter::cleanupBeforeReadingOnlyLogs()
{
    const QString root = TempFolder::path() + "/kovsplit";
    QDir().mkpath(root);
    const QStringList before = QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // The splitter is never asked for a result, so its cleanup names the kovsplit root itself and
    // must leave the entries there unchanged.
    FileSplitter splitter(m_dir.filePath("never-read.zip"), m_tag, 10240);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(
        "^\"[0-9 :-]{19}\" FileSplitter cleanup called\\. \"" + QRegularExpression::escape(root) + "\"$"));
    splitter.cleanup();
    QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

void tst_FileSplitter::unreadableFileGivesNothing()
{
    FileSplitter splitter(m_dir.filePath("missing.zip"), m_tag, 10240);
    QCOMPARE(splitter.getSplitResult(), QStringList());
    // A file that cannot be read must not leave a folder under this test's tag.
    QCOMPARE(QDir(TempFolder::path() + "/kovsplit").entryList({"*_" + m_tag + "*"}, QDir::AllEntries),
             QStringList());
}

void tst_FileSplitter::folderThatCannotBeMadeGivesNothing()
{
    const QByteArray content = contentOf(100);
    const QString file = writeFile("blocked.zip", content);
    const QString folder = QStringLiteral("%1/kovsplit/%2_%3").arg(TempFolder::path(), md5Of(content), m_tag);
    // A plain file placed at the pack folder's path makes creating that folder fail.
    QDir().mkpath(QFileInfo(folder).path());
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QCOMPARE(FileSplitter(file, m_tag, 10240).getSplitResult(), QStringList());
    QVERIFY(blocker.remove());
}

void tst_FileSplitter::failedWriteLeavesNoPack()
{
    const QByteArray content = contentOf(50000);
    const QString file = writeFile("partial.zip", content);

    // Files may not grow past 15,000 bytes: the first pack of 20,000 is cut short.
    struct rlimit saved;
    // RLIMIT_FSIZE caps the size of any file this process writes. SIGXFSZ is ignored so that an
    // oversized write fails with an error instead of ending the process.
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 15000;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const QStringList failed = FileSplitter(file, m_tag, 20000).getSplitResult();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(failed, QStringList());
    const QString folder = QStringLiteral("%1/kovsplit/%2_%3").arg(TempFolder::path(), md5Of(content), m_tag);
    // A folder that does not exist also lists nothing, so this passes whether the folder was
    // removed or merely emptied.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());

    // The next run splits afresh and hands out whole packs only.
    const QStringList packs = FileSplitter(file, m_tag, 20000).getSplitResult();
    // 50000 bytes at 20000 per pack give packs of 20000, 20000 and 10000 bytes.
    QCOMPARE(packs.size(), 3);
    QCOMPARE(readFile(packs.at(0)) + readFile(packs.at(1)) + readFile(packs.at(2)), content);
}

void tst_FileSplitter::invalidPackSizeGivesNothing()
{
    const QString file = writeFile("zero.zip", contentOf(100));
    // A pack size of zero yields no packs at all.
    QCOMPARE(FileSplitter(file, m_tag, 0).getSplitResult(), QStringList());
}

void tst_FileSplitter::mergeJoinsFilesInNameOrder()
{
    const QString file = writeFile("merge.zip", contentOf(25000));
    const QStringList packs = FileSplitter(file, m_tag, 10240).getSplitResult();
    QCOMPARE(packs.size(), 3);
    const QString folder = QFileInfo(packs.first()).path();

    FileSplitter merger(file, m_tag, 10240);
    // The merged file is named after the input's base name, so "merge.zip" becomes "merge.dat" in
    // the given folder. The packs' zero-padded numbers make name order match pack order.
    const QString merged = merger.merge(folder);
    QCOMPARE(merged, folder + "/merge.dat");
    QCOMPARE(readFile(merged), contentOf(25000));

    const QString fresh = m_dir.filePath("merge/new");
    // For a folder with no packs, merge still returns the target path, and reading that path gives
    // no bytes.
    QCOMPARE(merger.merge(fresh), fresh + "/merge.dat");
    QCOMPARE(readFile(fresh + "/merge.dat"), QByteArray());
}

void tst_FileSplitter::packKeyRange()
{
    for (int i = 0; i < 50; ++i) {
        // Each of 50 draws must be six digits between 100000 and 999998.
        const QString key = FileSplitter::getRandPackKey();
        const int value = key.toInt();
        QCOMPARE(key.size(), 6);
        QVERIFY(value >= 100000 && value <= 999998);
    }
}

// The splitter needs no GUI, so a core application runs the tests.
QTEST_GUILESS_MAIN(tst_FileSplitter)
#include "tst_FileSplitter.moc"
