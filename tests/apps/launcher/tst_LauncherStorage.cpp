#include "DatabaseStepChild.h"

#include <FileSizeLimit.h>
#include <WidgetTest.h>
#include <launcher/StagedRestores.h>
#include <mainwindow/DatabaseFiles.h>
#include <mainwindow/StagedRestore.h>

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>
#include <optional>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// The file that takes the room of a full disk.
const char kFiller[] = "filler";

// What starts printed, by their number and name.
using Starts = QMap<int, QMap<QString, QString>>;

// The files of the installation whose program folder is program, each by its name (those of the
// user folder as "../Data/<name>") with the MD5 of its bytes. The filler of a full disk is none
// of them.
QMap<QString, QString> installedFiles(const QString &program)
{
    QMap<QString, QString> files;
    for (const QString &folder : {QString(), QStringLiteral("../Data/")}) {
        const QDir dir(program + QLatin1Char('/') + folder);
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
            QFile file(dir.filePath(name));
            if (name != QLatin1String(kFiller) && file.open(QIODevice::ReadOnly))
                files.insert(folder + name, QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex()));
        }
    }
    return files;
}

// Puts folder, its files and those of its subfolders, on a tmpfs of its own with free bytes of
// room left (a file of kFiller takes the rest; an empty string when done, else why not).
QString putOnAFullDisk(const QString &folder, qint64 free)
{
    QMap<QString, QPair<QByteArray, QFileDevice::Permissions>> files;
    qint64 total = 0;
    QDirIterator walk(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        QFile file(walk.next());
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("cannot read ") + file.fileName();
        files.insert(QDir(folder).relativeFilePath(file.fileName()), {file.readAll(), file.permissions()});
        total += file.size();
    }
    const QByteArray options = "size=" + QByteArray::number(total + free + 8 * 1024 * 1024);
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0)
        return QStringLiteral("mount tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        QFile file(folder + QLatin1Char('/') + it.key());
        QDir().mkpath(QFileInfo(file).absolutePath());
        if (!file.open(QIODevice::WriteOnly) || file.write(it.value().first) != it.value().first.size()
            || !file.setPermissions(it.value().second))
            return QStringLiteral("cannot copy ") + it.key();
    }
    struct statvfs disk;
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) != 0)
        return QStringLiteral("statvfs: ") + QString::fromLocal8Bit(std::strerror(errno));
    const int filler = ::open(QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(kFiller)).constData(),
                              O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const off_t room = off_t(disk.f_bavail) * off_t(disk.f_bsize);
    const bool filled = filler >= 0 && (room <= free || ::posix_fallocate(filler, 0, room - free) == 0);
    if (filler >= 0)
        ::close(filler);
    return filled ? QString() : QStringLiteral("cannot fill the tmpfs");
}

// Binds folder onto itself read-only (writable again where readOnly is false); an empty string
// when done, else why not.
QString bindReadOnly(const QString &folder, bool readOnly)
{
    const QByteArray path = QFile::encodeName(folder);
    if (readOnly && ::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0)
        return QStringLiteral("bind mount: ") + QString::fromLocal8Bit(std::strerror(errno));
    if (::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | (readOnly ? MS_RDONLY : 0), nullptr) != 0)
        return QStringLiteral("remount: ") + QString::fromLocal8Bit(std::strerror(errno));
    return QString();
}

// Child process, in mounts of its own where its fault needs them (`unshare -m`): the database
// step of the installation whose program folder is program, run in a child of its own as main()
// runs it, once with the folder target ("program", "user", or "both" on one disk) made faulty,
// then, where starts is 2, once more with the fault gone:
// - "read-only": the folder bound onto itself read-only;
// - "free:<bytes>": the folder on a tmpfs with that much room left;
// - "size-limit": no file of the first start takes a byte (FileSizeLimit: EFBIG, not ENOSPC);
// - "journal-blocked": a folder where the start writes its apply's journal;
// - "no-hard-links": the first start on a disk without hard links or a rename that keeps a file
//   (NoHardLinks in LD_PRELOAD), as a FAT or exFAT disk through FUSE;
// - "none".
// Prints what each start printed, each line after its number ("1.result=1"), and the files of
// the installation after it ("1.files=name:md5|..."); "skip=<why>" where the fault cannot be
// made.
int storageChild(const QStringList &arguments)
{
    const QString program = arguments.value(0);
    const QString target = arguments.value(1);
    const QString fault = arguments.value(2);
    const int starts = arguments.value(3).toInt();
    const QString state = arguments.value(4);
    const QString folder = QDir::cleanPath(target == QLatin1String("program") ? program
                                           : target == QLatin1String("user") ? program + QStringLiteral("/../Data")
                                                                             : program + QStringLiteral("/.."));
    const QString journalPlace = program + QStringLiteral("/restore.kovapply.new/held");
    QTextStream out(stdout);
    out.setCodec("UTF-8");
    QString why;
    if (fault == QLatin1String("read-only"))
        why = bindReadOnly(folder, true);
    else if (fault.startsWith(QLatin1String("free:")))
        why = putOnAFullDisk(folder, fault.mid(5).toLongLong());
    else if (fault == QLatin1String("journal-blocked") && !QDir().mkpath(journalPlace))
        why = QStringLiteral("cannot make ") + journalPlace;
    if (!why.isEmpty()) {
        out << "skip=" << why << '\n';
        return 0;
    }
    for (int start = 1; start <= starts; ++start) {
        QProcess child;
        {
            std::optional<FileSizeLimit> limit;
            if (start == 1 && fault == QLatin1String("size-limit"))
                limit.emplace(0);
            if (start == 1 && fault == QLatin1String("no-hard-links")) {
                QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
                environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KOV_NO_HARD_LINKS));
                child.setProcessEnvironment(environment);
            }
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--child"), program, QStringLiteral("%1-%2").arg(state).arg(start)});
            child.waitForStarted();
        }
        if (!TestBound::waitForProcess(child, QStringLiteral("a start")) || child.exitCode() != 0)
            return 1;
        for (const QString &line : QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            out << start << '.' << line << '\n';
        QStringList files;
        const QMap<QString, QString> installed = installedFiles(program);
        for (auto it = installed.constBegin(); it != installed.constEnd(); ++it)
            files << it.key() + QLatin1Char(':') + it.value();
        out << start << ".files=" << files.join(QLatin1Char('|')) << '\n';
        // The fault gone for the next start.
        if (start == starts)
            break;
        if (fault == QLatin1String("read-only"))
            why = bindReadOnly(folder, false);
        else if (fault.startsWith(QLatin1String("free:")) && !QFile::remove(folder + QLatin1Char('/') + QLatin1String(kFiller)))
            why = QStringLiteral("cannot remove the filler");
        else if (fault == QLatin1String("journal-blocked") && !QDir(QFileInfo(journalPlace).path()).removeRecursively())
            why = QStringLiteral("cannot clear ") + journalPlace;
        if (!why.isEmpty()) {
            out << "failed=" << why << '\n';
            return 1;
        }
    }
    return 0;
}

// Child process: stages the database files of the unpacked backup into the installation whose
// program folder is program, as the client's restore does; exits 0 when the set was staged.
int stageChild(const QStringList &arguments)
{
    DatabaseFiles::setProgramFolder(arguments.value(0));
    return StagedRestore::stage(arguments.value(1), [] { return false; }) ? 0 : 1;
}

// Child process: the start's rename of the first file given to the second; prints the system's
// error, 0 once renamed.
int renameChild(const QStringList &arguments)
{
    QTextStream(stdout) << StagedRestores::defaultRename()(arguments.value(0), arguments.value(1)) << '\n';
    return 0;
}

// The child: the database step (prepareDatabasesChild), the starts of storageChild, the stage of
// stageChild or the rename of renameChild.
int child(const QStringList &arguments)
{
    if (arguments.value(0) == QLatin1String("stage"))
        return stageChild(arguments.mid(1));
    if (arguments.value(0) == QLatin1String("rename"))
        return renameChild(arguments.mid(1));
    return arguments.value(0) == QLatin1String("storage") ? storageChild(arguments.mid(1))
                                                          : prepareDatabasesChild(arguments);
}

// The starts of storageChild on the installation whose program folder is program, in mounts of
// their own where the fault needs them; what each printed, by number and name. skipped tells why
// where the fault cannot be made here (a system that lets the test mount nothing).
Starts startsWithAFault(const QString &program, const QString &target, const QString &fault, int starts,
                        const QString &state, QString *skipped)
{
    const QStringList arguments = {QCoreApplication::applicationFilePath(), QStringLiteral("--child"),
                                   QStringLiteral("storage"), program, target, fault, QString::number(starts), state};
    const bool mounts = fault == QLatin1String("read-only") || fault.startsWith(QLatin1String("free:"));
    QProcess child;
    if (mounts)
        child.start(QStringLiteral("unshare"), QStringList{QStringLiteral("--mount"), QStringLiteral("--propagation"),
                                                           QStringLiteral("private")} + arguments);
    else
        child.start(arguments.first(), arguments.mid(1));
    Starts printed;
    if (!child.waitForStarted(TestBound::remainingMs())) {
        *skipped = QStringLiteral("unshare cannot be started: ") + child.errorString();
        return printed;
    }
    if (!TestBound::waitForProcess(child, QStringLiteral("the starts")))
        return printed;
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        // unshare itself refused: no mounts of a process's own here.
        const QString error = QString::fromLocal8Bit(child.readAllStandardError());
        if (mounts && error.startsWith(QLatin1String("unshare:")))
            *skipped = error.trimmed();
        else
            printed[0].insert(QStringLiteral("failed"), output + error);
        return printed;
    }
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int dot = line.indexOf(QLatin1Char('.'));
        const int equals = line.indexOf(QLatin1Char('='));
        if (line.startsWith(QLatin1String("skip=")))
            *skipped = line.mid(5);
        else if (dot > 0 && equals > dot)
            printed[line.left(dot).toInt()].insert(line.mid(dot + 1, equals - dot - 1),
                                                   line.mid(equals + 1).replace(QLatin1String("\\n"), QLatin1String("\n")));
    }
    return printed;
}

// The files of a start's listing (files=), by name.
QMap<QString, QString> listed(const QMap<QString, QString> &start)
{
    QMap<QString, QString> files;
    for (const QString &file : start.value(QStringLiteral("files")).split(QLatin1Char('|'), Qt::SkipEmptyParts))
        files.insert(file.section(QLatin1Char(':'), 0, -2), file.section(QLatin1Char(':'), -1));
    return files;
}

} // namespace

// The start on a disk without room or a folder it cannot write, each in mounts of its own (a
// tmpfs, a read-only bind mount) where the system lets the test mount (it runs as root here; a
// system that does not skips those rows), and what a start can do without a mount.
class tst_LauncherStorage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void aFirstStartOnAFullOrReadOnlyFolderNamesTheCause_data();
    void aFirstStartOnAFullOrReadOnlyFolderNamesTheCause();
    void aStartThatCannotApplyTheRestoreSaysWhyAndKeepsItStaged_data();
    void aStartThatCannotApplyTheRestoreSaysWhyAndKeepsItStaged();
    void aRestoreWhoseCopiesFailTheCheckIsToldAndSetAside();
    void theStartsRenameNeverReplacesAFile_data();
    void theStartsRenameNeverReplacesAFile();

private:
    // An installation under the scratch folder: its program folder, holding the delivered files,
    // and the user folder beside it with the delivered user database; where opened, as a start
    // completed it (its tables made), the user keeping the rule set "old".
    QString installation(const QString &name, bool opened);
    // Stages the database files of unpacked into the installation as the client's restore does.
    static bool stage(const QString &program, const QString &unpacked);

    std::unique_ptr<DbTestFixture> m_database;
    QTemporaryDir m_scratch;
    // The delivered user database as a start completes it, its tables made.
    QString m_openedUser;
};

void tst_LauncherStorage::initTestCase()
{
    QVERIFY(m_scratch.isValid());
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    m_openedUser = m_scratch.path() + QStringLiteral("/opened-user.db");
    QVERIFY(QFile::copy(m_database->userDir() + QStringLiteral("/user.db"), m_openedUser));
}

QString tst_LauncherStorage::installation(const QString &name, bool opened)
{
    const QString program = m_scratch.path() + QStringLiteral("/installed/") + name + QStringLiteral("/bin");
    const QString data = program + QStringLiteral("/../Data");
    if (!QDir().mkpath(data) || !QFile::copy(QStringLiteral(KOV_DELIVERED_DB_DIR "/sys.db"), program + QStringLiteral("/sys.db"))
        || !QFile::copy(QStringLiteral(KOV_DELIVERED_DB_DIR "/mseg.db"), program + QStringLiteral("/mseg.db"))
        || !QFile::copy(opened ? m_openedUser : QStringLiteral(KOV_TEMPLATE_USER_DB), data + QStringLiteral("/user.db")))
        return QString();
    if (opened && valueIn(data + QStringLiteral("/user.db"), QStringLiteral("insert into NUMBER_RULES_USER(name) values('old')"))
                      != QString())
        return QString();
    return program;
}

bool tst_LauncherStorage::stage(const QString &program, const QString &unpacked)
{
    QProcess staging;
    staging.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    staging.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--child"), QStringLiteral("stage"), program, unpacked});
    return TestBound::waitForProcess(staging, QStringLiteral("the stage")) && staging.exitStatus() == QProcess::NormalExit
           && staging.exitCode() == 0;
}

void tst_LauncherStorage::aFirstStartOnAFullOrReadOnlyFolderNamesTheCause_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("fault");
    // What the start says, the installation's folder as "{root}"; none where it starts.
    QTest::addColumn<QString>("told");

    const QString stopped = QStringLiteral("无法加载数据文件，程序无法启动。\n");
    const QString noRoom = stopped + QStringLiteral("文件夹 \u2068{root}/Data\u2069 所在的磁盘空间不足，无法写入数据文件 user.db，"
                                                    "请清理磁盘空间后重新启动本程序。");
    QTest::newRow("user folder with 0 bytes free") << "user" << "free:0" << noRoom;
    QTest::newRow("user folder with 4 KiB free") << "user" << "free:4096" << noRoom;
    QTest::newRow("user folder read-only")
        << "user" << "read-only"
        << stopped + QStringLiteral("无法写入数据文件 user.db 所在的文件夹 \u2068{root}/Data\u2069，请检查该文件夹的权限，"
                                    "以及其所在磁盘是否以只读方式挂载，然后重新启动本程序。");
    QTest::newRow("user folder with 1 MiB free") << "user" << "free:1048576" << QString();
    // The start reads the system and segment databases only.
    QTest::newRow("program folder read-only") << "program" << "read-only" << QString();
    // Where the test can mount nothing: the system says EFBIG, SQLite an I/O error, the folder
    // shows neither a full disk nor one that cannot be written.
    QTest::newRow("file size limit reached")
        << "user" << "size-limit"
        << stopped + QStringLiteral("读写数据文件 \u2068{root}/Data/user.db\u2069 时出现磁盘错误，请检查磁盘后重新启动本程序。");
}

// A first start over the delivered user database, which a start completes with the tables it
// lacks, on a disk without room or a folder that cannot be written: the message names what the
// system said, never a damaged file or another program, never a reinstall, and the file stays
// whole. With room enough it starts.
void tst_LauncherStorage::aFirstStartOnAFullOrReadOnlyFolderNamesTheCause()
{
    QFETCH(QString, target);
    QFETCH(QString, fault);
    QFETCH(QString, told);
    const QString program = installation(QStringLiteral("first start/") + QString::fromLatin1(QTest::currentDataTag()), false);
    QVERIFY(!program.isEmpty());
    const QString root = QDir::cleanPath(program + QStringLiteral("/.."));
    told.replace(QStringLiteral("{root}"), root);

    QString skipped;
    const Starts starts = startsWithAFault(program, target, fault, 1,
                                           QStringLiteral("first-start-%1").arg(fault).remove(QLatin1Char(':')), &skipped);
    if (!skipped.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no mounts of the test's own here: ") + skipped));
    const QMap<QString, QString> start = starts.value(1);
    QVERIFY2(!starts.contains(0), qPrintable(starts.value(0).value(QStringLiteral("failed"))));
    QCOMPARE(start.value(QStringLiteral("texts")), told);
    if (told.isEmpty()) {
        QCOMPARE(start.value(QStringLiteral("result")), QStringLiteral("1"));
        return;
    }
    QCOMPARE(start.value(QStringLiteral("result")), QStringLiteral("0"));
    QCOMPARE(start.value(QStringLiteral("icons")), QString::number(QMessageBox::Critical));
    for (const QString &wrong : {QStringLiteral("安装"), QStringLiteral("损坏"), QStringLiteral("其他程序")})
        QVERIFY2(!start.value(QStringLiteral("texts")).contains(wrong), qPrintable(wrong));
    // The tables made before the disk filled are stored whole.
    QCOMPARE(start.value(QStringLiteral("whole")), QStringLiteral("1"));
}

void tst_LauncherStorage::aStartThatCannotApplyTheRestoreSaysWhyAndKeepsItStaged_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("fault");
    // What the first start says, the installation's folder as "{root}"; none where it applies the
    // set at once.
    QTest::addColumn<QString>("told");

    const QString waits = QStringLiteral("上次恢复的数据未能生效：%1\n恢复的数据仍保留，将在以后启动程序时生效。\n"
                                         "现在显示的是恢复前的数据。");
    const QString readOnly = waits.arg(QStringLiteral("无法写入文件夹 \u2068{root}/%1\u2069，请检查该文件夹的权限，"
                                                      "以及其所在磁盘是否以只读方式挂载。"));
    const QString full = waits.arg(QStringLiteral("文件夹 \u2068{root}/%1\u2069 所在的磁盘空间不足，请清理磁盘空间。"));
    QTest::newRow("user folder read-only") << "user" << "read-only" << readOnly.arg(QStringLiteral("Data"));
    QTest::newRow("program folder read-only") << "program" << "read-only" << readOnly.arg(QStringLiteral("bin"));
    QTest::newRow("program folder full") << "program" << "free:0" << full.arg(QStringLiteral("bin"));
    QTest::newRow("both folders on one full disk") << "both" << "free:0" << full.arg(QStringLiteral("bin"));
    // Its renames take no room: the set is applied.
    QTest::newRow("user folder alone full") << "user" << "free:0" << QString();
    // The renames go on without the system's guard against replacing a file.
    QTest::newRow("a disk without hard links") << "both" << "no-hard-links" << QString();
    // Where the test can mount nothing.
    QTest::newRow("a folder where the journal is written")
        << "program" << "journal-blocked"
        << waits.arg(QStringLiteral("读写文件 \u2068{root}/bin/restore.kovapply.new\u2069 时出现磁盘错误，请检查磁盘。"));
}

// A restore staged as the client stages it, then a start that cannot apply it (a folder that
// cannot be written, a full disk): it says why, that the restore waits for a later start and
// that the data shown is the data before it; it starts on the old databases, whole, the set
// staged whole. The start after, the fault gone, applies the set whole and says nothing.
void tst_LauncherStorage::aStartThatCannotApplyTheRestoreSaysWhyAndKeepsItStaged()
{
    QFETCH(QString, target);
    QFETCH(QString, fault);
    QFETCH(QString, told);
    const QString program = installation(QStringLiteral("restore/") + QString::fromLatin1(QTest::currentDataTag()), true);
    QVERIFY(!program.isEmpty());
    const QString root = QDir::cleanPath(program + QStringLiteral("/.."));
    told.replace(QStringLiteral("{root}"), root);
    // The backup restored: the same files, the user's rule set renamed, a mark in each of the
    // other two.
    const QString unpacked = root + QStringLiteral("/unpacked");
    QVERIFY(QDir().mkpath(unpacked));
    for (const QString &name : {QStringLiteral("sys.db"), QStringLiteral("mseg.db"), QStringLiteral("../Data/user.db")})
        QVERIFY(QFile::copy(program + QLatin1Char('/') + name, unpacked + QLatin1Char('/') + QFileInfo(name).fileName()));
    QCOMPARE(valueIn(unpacked + QStringLiteral("/user.db"), QStringLiteral("update NUMBER_RULES_USER set name='restored'")), QString());
    for (const QString &name : {QStringLiteral("sys.db"), QStringLiteral("mseg.db")})
        QCOMPARE(valueIn(unpacked + QLatin1Char('/') + name, QStringLiteral("insert into CONFIG(name, value) values('restored', '1')")),
                 QString());
    const QMap<QString, QString> old = installedFiles(program);
    QVERIFY(stage(program, unpacked));
    QMap<QString, QString> set;
    for (const QString &name : {QStringLiteral("sys.db"), QStringLiteral("mseg.db"), QStringLiteral("user.db")}) {
        QFile file(unpacked + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        set.insert(name, QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex()));
    }
    const QString live[] = {QStringLiteral("sys.db"), QStringLiteral("mseg.db"), QStringLiteral("../Data/user.db")};

    QString skipped;
    const Starts starts = startsWithAFault(program, target, fault, 2,
                                           QStringLiteral("restore-%1-%2").arg(target, fault).remove(QLatin1Char(':')), &skipped);
    if (!skipped.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no mounts of the test's own here: ") + skipped));
    QVERIFY2(!starts.contains(0), qPrintable(starts.value(0).value(QStringLiteral("failed"))));

    const QMap<QString, QString> first = starts.value(1);
    QCOMPARE(first.value(QStringLiteral("result")), QStringLiteral("1"));
    QCOMPARE(first.value(QStringLiteral("texts")), told);
    const bool applied = told.isEmpty();
    QCOMPARE(first.value(QStringLiteral("rules")), applied ? QStringLiteral("restored") : QStringLiteral("old"));
    QMap<QString, QString> files = listed(first);
    for (const QString &name : live) {
        const QString database = QFileInfo(name).fileName();
        QCOMPARE(files.value(name), applied ? set.value(database) : old.value(name));
        if (!applied) {
            const QString staged = QString(name).replace(QStringLiteral(".db"), QStringLiteral(".kovbak"));
            QCOMPARE(files.value(staged), set.value(database));
        }
    }
    if (!applied) {
        QCOMPARE(first.value(QStringLiteral("icons")), QString::number(QMessageBox::Warning));
        QCOMPARE(files.size(), 6);
    }

    const QMap<QString, QString> second = starts.value(2);
    QCOMPARE(second.value(QStringLiteral("result")), QStringLiteral("1"));
    QCOMPARE(second.value(QStringLiteral("titles")), QString());
    QCOMPARE(second.value(QStringLiteral("rules")), QStringLiteral("restored"));
    files = listed(second);
    for (const QString &name : live) {
        QCOMPARE(files.take(name), set.value(QFileInfo(name).fileName()));
        // The old file aside under its base name and the stamp of the start that applied it.
        const QString base = name.left(name.size() - 3);
        const QStringList aside = QStringList(files.keys()).filter(QRegularExpression(
            QStringLiteral("^") + QRegularExpression::escape(base) + QStringLiteral("\\.\\d{14}$")));
        QCOMPARE(aside.size(), 1);
        QCOMPARE(files.take(aside.first()), old.value(name));
    }
    QCOMPARE(files, (QMap<QString, QString>()));
}

// A restore one of whose copies fails the check at the start (a file cut short): the start says
// that the restored copies were damaged and where they were set aside, and goes on with the old
// databases, whole; the next start says nothing more.
void tst_LauncherStorage::aRestoreWhoseCopiesFailTheCheckIsToldAndSetAside()
{
    const QString program = installation(QStringLiteral("refused"), true);
    QVERIFY(!program.isEmpty());
    const QString root = QDir::cleanPath(program + QStringLiteral("/.."));
    const QString unpacked = root + QStringLiteral("/unpacked");
    QVERIFY(QDir().mkpath(unpacked));
    for (const QString &name : {QStringLiteral("sys.db"), QStringLiteral("mseg.db"), QStringLiteral("../Data/user.db")})
        QVERIFY(QFile::copy(program + QLatin1Char('/') + name, unpacked + QLatin1Char('/') + QFileInfo(name).fileName()));
    QFile user(unpacked + QStringLiteral("/user.db"));
    QVERIFY(user.resize(user.size() / 2));
    const QMap<QString, QString> old = installedFiles(program);
    QVERIFY(stage(program, unpacked));

    QString skipped;
    const Starts starts = startsWithAFault(program, QStringLiteral("user"), QStringLiteral("none"), 2,
                                           QStringLiteral("restore-refused"), &skipped);
    QVERIFY2(!starts.contains(0), qPrintable(starts.value(0).value(QStringLiteral("failed"))));
    const QMap<QString, QString> first = starts.value(1);
    QCOMPARE(first.value(QStringLiteral("result")), QStringLiteral("1"));
    QCOMPARE(first.value(QStringLiteral("icons")), QString::number(QMessageBox::Warning));
    QCOMPARE(first.value(QStringLiteral("rules")), QStringLiteral("old"));
    const QRegularExpression told(
        QStringLiteral("^上次恢复的数据已损坏，未能生效，已另存为：\n\u2068%1/bin/sys\\.kovbak\\.(\\d{14})\u2069\n"
                       "\u2068%1/bin/mseg\\.kovbak\\.\\1\u2069\n\u2068%1/Data/user\\.kovbak\\.\\1\u2069\n"
                       "现在显示的是恢复前的数据。$")
            .arg(QRegularExpression::escape(root)));
    const QRegularExpressionMatch match = told.match(first.value(QStringLiteral("texts")));
    QVERIFY2(match.hasMatch(), qPrintable(first.value(QStringLiteral("texts"))));
    QMap<QString, QString> files = listed(first);
    for (const QString &name : {QStringLiteral("sys"), QStringLiteral("mseg"), QStringLiteral("../Data/user")}) {
        QCOMPARE(files.take(name + QStringLiteral(".db")), old.value(name + QStringLiteral(".db")));
        QVERIFY(files.take(name + QStringLiteral(".kovbak.") + match.captured(1)).size() > 0);
    }
    QCOMPARE(files, (QMap<QString, QString>()));

    const QMap<QString, QString> second = starts.value(2);
    QCOMPARE(second.value(QStringLiteral("result")), QStringLiteral("1"));
    QCOMPARE(second.value(QStringLiteral("titles")), QString());
    QCOMPARE(second.value(QStringLiteral("rules")), QStringLiteral("old"));
}

void tst_LauncherStorage::theStartsRenameNeverReplacesAFile_data()
{
    // The disk's faults, as LD_PRELOAD of the rename ("" none).
    QTest::addColumn<QString>("preload");
    // What lies at the name taken: "" nothing, "file" a file, "link" a link to no file.
    QTest::addColumn<QString>("there");
    const QPair<QString, QString> disks[] = {
        {QStringLiteral("usual disk"), QString()},
        {QStringLiteral("disk without hard links"), QStringLiteral(KOV_NO_HARD_LINKS)},
        {QStringLiteral("disk numbering its files alike"), QStringLiteral(KOV_ALIKE_FILE_NUMBERS)},
        {QStringLiteral("disk without hard links numbering its files alike"),
         QStringLiteral(KOV_NO_HARD_LINKS " " KOV_ALIKE_FILE_NUMBERS)}};
    for (const auto &disk : disks) {
        QTest::newRow(qPrintable(disk.first + QStringLiteral(", name free"))) << disk.second << QString();
        QTest::newRow(qPrintable(disk.first + QStringLiteral(", a file there"))) << disk.second << "file";
        QTest::newRow(qPrintable(disk.first + QStringLiteral(", a link to no file there"))) << disk.second << "link";
    }
}

// The rename that puts a database aside and a staged copy in its place, on a usual disk, on one
// without hard links or a rename that keeps a file (as a FAT or exFAT disk through FUSE), and on
// one that shows every file under one number: the file takes a free name, and a name taken by a
// file or a link stays as it was, the file under its own name, the system's error EEXIST.
void tst_LauncherStorage::theStartsRenameNeverReplacesAFile()
{
    QFETCH(QString, preload);
    QFETCH(QString, there);
    const QString folder = m_scratch.path() + QStringLiteral("/rename/") + QString::fromLatin1(QTest::currentDataTag());
    QVERIFY(QDir().mkpath(folder));
    const QString from = folder + QStringLiteral("/sys.kovbak");
    const QString to = folder + QStringLiteral("/sys.db");
    QFile staged(from);
    QVERIFY(staged.open(QIODevice::WriteOnly) && staged.write("staged") == 6);
    staged.close();
    if (there == QLatin1String("file")) {
        QFile live(to);
        QVERIFY(live.open(QIODevice::WriteOnly) && live.write("live") == 4);
    } else if (there == QLatin1String("link")) {
        QVERIFY(QFile::link(folder + QStringLiteral("/nothing"), to));
    }

    QProcess child;
    if (!preload.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_PRELOAD"), preload);
        child.setProcessEnvironment(environment);
    }
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QStringLiteral("rename"), from, to});
    QVERIFY(TestBound::waitForProcess(child, QStringLiteral("the rename")));
    QCOMPARE(child.exitCode(), 0);
    const QByteArray error = child.readAllStandardOutput().trimmed();

    const auto content = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    };
    if (there.isEmpty()) {
        QCOMPARE(error, QByteArray("0"));
        QCOMPARE(content(to), QByteArray("staged"));
        QVERIFY(!QFileInfo::exists(from));
        return;
    }
    QCOMPARE(error, QByteArray::number(EEXIST));
    QCOMPARE(content(from), QByteArray("staged"));
    if (there == QLatin1String("file"))
        QCOMPARE(content(to), QByteArray("live"));
    else
        QCOMPARE(QFileInfo(to).symLinkTarget(), folder + QStringLiteral("/nothing"));
}

KOV_WIDGET_TEST_MAIN_WITH_CHILD(tst_LauncherStorage, child)

#include "tst_LauncherStorage.moc"
