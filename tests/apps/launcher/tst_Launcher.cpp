#include <launcher/Launcher.h>

#include <launcher/KeptFilesTelling.h>

#include <core/engine/PublicationFolders.h>
#include <database/KOVDataBase.h>
#include <win/Registry.h>
#include <win/SingleInstanceLock.h>

#include "DatabaseStepChild.h"

#include <DbTestFixture.h>
#include <DialogAnswerer.h>
#include <ForeignRuntimeFolder.h>
#include <HttpTestServer.h>
#include <LeftSideFiles.h>
#include <SqlTestHelpers.h>
#include <StorageFault.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QAbstractButton>
#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QLockFile>
#include <QMessageBox>
#include <QProcess>
#include <QRandomGenerator>
#include <QRect>
#include <QScreen>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSplashScreen>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>
#include <optional>

#include <cerrno>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>

namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The message of the kept files told over window, once the telling has ended; null when none
// shows.
QMessageBox *tellKeptFiles(KeptFilesTelling &telling, QWidget *window)
{
    bool told = false;
    QObject::connect(&telling, &KeptFilesTelling::told, [&told] { told = true; });
    Launcher::returnKeptFiles(telling, window);
    if (!TestBound::waitUntil([&told] { return told; }))
        return nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible() && box->parentWidget() == window)
            return box;
    }
    return nullptr;
}

// A working folder a task has just made, its journal's first line not yet whole: it waits, the
// file name kept in it.
bool leaveFolderOfATaskJustMade(const QString &working, const QString &name)
{
    QFile journal(working + QStringLiteral("/journal"));
    QFile kept(working + QStringLiteral("/1.kept/") + name);
    if (!QDir().mkpath(working + QStringLiteral("/1.kept")) || !journal.open(QIODevice::WriteOnly)
        || journal.write("kovwork-journal 2 ") != 18 || !journal.flush() || !kept.open(QIODevice::WriteOnly))
        return false;
    return PublicationFolders::add(working);
}

// The start's taking back of what killed exports left and its telling of the kept files, as
// main() runs them, until the telling has ended; its message, which takes no keys from the
// window, is made modal for the DialogAnswerer to answer.
void returnKeptFiles()
{
    KeptFilesTelling telling;
    if (QMessageBox *box = tellKeptFiles(telling, nullptr)) {
        box->hide();
        box->setWindowModality(Qt::ApplicationModal);
        box->show();
    }
}

QByteArray versionDocument(const QString &minver, const QString &maxver)
{
    return QStringLiteral("<?xml version=\"1.0\"?>\n<Halvane>\n  <versioninfo minver=\"%1\" maxver=\"%2\"/>\n</Halvane>\n")
        .arg(minver, maxver)
        .toUtf8();
}

} // namespace

class tst_Launcher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusals_data();
    void refusals();
    void databaseRefusalNamesFileAndCause_data();
    void databaseRefusalNamesFileAndCause();
    void restoreOverWhatTheOldDatabaseLeftIsWhole_data();
    void restoreOverWhatTheOldDatabaseLeftIsWhole();
    void lockHeldElsewhereWaitsASecondBeforeRefusing_data();
    void lockHeldElsewhereWaitsASecondBeforeRefusing();
    void secondStartLeavesTheSettingsLockOfALiveClient();
    void resourcesAndStyleSheetLoad();
    void machineIdentityStoredOnce_data();
    void machineIdentityStoredOnce();
    void machineIdentityThatCannotBeStoredStopsTheStart();
    void testModeOnlyFromTheFirstArgument_data();
    void testModeOnlyFromTheFirstArgument();
    void versionCheck_data();
    void versionCheck();
    void windowPlacedAboveTheCentre();
    void keptFilesReturnAtStartInOneMessage();
    void keptFileNoRecordNamedIsShownByTheNameItCameOutTo();
    void startTellsWhereFilesLieAndUntilWhen_data();
    void startTellsWhereFilesLieAndUntilWhen();
    void keptFilesMessageLeavesTheFocusWhereTheUserTypes();
    void keptFilesMessageWaitsForAModalDialog();
    void keptFilesAreWalkedOffTheStartsPath();
    void closingTheWindowEndsTheTelling_data();
    void closingTheWindowEndsTheTelling();
    void messageShowsTheFirstTenReturnedFilesEachOnOneLine_data();
    void messageShowsTheFirstTenReturnedFilesEachOnOneLine();

private:
    std::unique_ptr<DbTestFixture> m_database;
    QTemporaryDir m_scratch;
};

void tst_Launcher::initTestCase()
{
    QVERIFY(m_scratch.isValid());
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    // The lock's folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_scratch.path() + QStringLiteral("/config")));
    // A detached updater becomes a child of this process, so that a test can wait for its end
    // and see that none was started.
    QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    QFile::copy(QStringLiteral(KOV_BIN_DIR "/halvane.rcc"), m_database->programDir() + QStringLiteral("/halvane.rcc"));
}

// Each refusing step tells why in a box titled "Halvane" and returns false; main() then
// ends with 0 before any window exists.
void tst_Launcher::refusals_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("text");
    QTest::newRow("lock cannot be created") << "lock" << "系统级错误无法，程序无法启动。";
    QTest::newRow("no sys.db") << "database" << "无法加载数据文件，程序无法启动，请重新运行安装程序。\n找不到数据文件 sys.db。";
    QTest::newRow("no resource file") << "rcc" << "资源文件加载失败，程序无法启动。";
    QTest::newRow("no style sheet") << "qss" << "资源文件加载失败，程序无法启动。";
}

void tst_Launcher::refusals()
{
    QFETCH(QString, step);
    QFETCH(QString, text);
    DialogAnswerer answerer;
    answerer.pressButton(QDialogButtonBox::Ok);
    const QString program = m_database->programDir();
    bool passed = true;
    if (step == QLatin1String("lock")) {
        // A folder where the lock file belongs.
        const QString path = SingleInstanceLock::lockFilePath(QStringLiteral("Halvane"));
        QVERIFY(QDir().mkpath(path));
        SingleInstanceLock lock(QStringLiteral("Halvane"));
        passed = Launcher::ensureSingleInstance(lock);
        QVERIFY(QDir(path).removeRecursively());
    } else if (step == QLatin1String("database")) {
        // A program folder without the delivered files, started from itself.
        const QString empty = m_scratch.path() + QStringLiteral("/empty/bin");
        QVERIFY(QDir().mkpath(empty));
        QDir::setCurrent(empty);
        passed = Launcher::prepareDatabases(empty);
        QDir::setCurrent(program);
    } else {
        const QString name = step == QLatin1String("rcc") ? QStringLiteral("resource_name") : QStringLiteral("qss_name");
        const QString kept = SqlTest::value(QStringLiteral("select value from sys.config where name=?"), {name}).toString();
        QVERIFY(SqlTest::setConfig(name, QStringLiteral("missing.") + step));
        passed = Launcher::loadResources(program);
        QVERIFY(SqlTest::setConfig(name, kept));
    }
    QVERIFY(!passed);
    QCOMPARE(answerer.seenTitles(), QStringList{"Halvane"});
    QCOMPARE(answerer.seenTexts(), QStringList{text});
}

void tst_Launcher::databaseRefusalNamesFileAndCause_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("text");

    const QString reinstall = QStringLiteral("无法加载数据文件，程序无法启动，请重新运行安装程序。\n");
    const QString damaged = reinstall + QStringLiteral("数据文件 %1 已损坏或不是本程序的数据库。");
    const QString user = QStringLiteral("user.db");
    QTest::newRow("user.db empty") << user << "empty" << damaged.arg(user);
    QTest::newRow("user.db cut short") << user << "cut" << damaged.arg(user);
    QTest::newRow("user.db random bytes") << user << "random" << damaged.arg(user);
    QTest::newRow("user.db not encrypted") << user << "plain" << damaged.arg(user);
    QTest::newRow("user.db of another password") << user << "another-password" << damaged.arg(user);
    QTest::newRow("user.db missing") << user << "missing" << reinstall + QStringLiteral("找不到数据文件 user.db。");
    QTest::newRow("user.db held by another program")
        << user << "locked"
        << QStringLiteral("无法加载数据文件，程序无法启动。\n数据文件 user.db 正被其他程序使用，请关闭该程序后重新启动本程序。");
    QTest::newRow("sys.db missing") << "sys.db" << "missing" << reinstall + QStringLiteral("找不到数据文件 sys.db。");
    QTest::newRow("mseg.db cut short") << "mseg.db" << "cut" << damaged.arg(QStringLiteral("mseg.db"));
}

// The start-up refuses with a box that names the file and the cause, ends as before, and
// leaves every database file as it was, byte for byte.
void tst_Launcher::databaseRefusalNamesFileAndCause()
{
    QFETCH(QString, file);
    QFETCH(QString, damage);
    QFETCH(QString, text);

    // A copied installation: the program folder and the data folder beside it.
    const QString program = m_scratch.path() + QStringLiteral("/damaged/") + QString::fromLatin1(QTest::currentDataTag())
                            + QStringLiteral("/bin");
    const QString data = program + QStringLiteral("/../Data");
    QVERIFY(QDir().mkpath(data));
    const QMap<QString, QString> paths = {{QStringLiteral("sys.db"), program + QStringLiteral("/sys.db")},
                                          {QStringLiteral("mseg.db"), program + QStringLiteral("/mseg.db")},
                                          {QStringLiteral("user.db"), data + QStringLiteral("/user.db")}};
    QVERIFY(QFile::copy(QStringLiteral(KOV_DELIVERED_DB_DIR "/sys.db"), paths.value(QStringLiteral("sys.db"))));
    QVERIFY(QFile::copy(QStringLiteral(KOV_DELIVERED_DB_DIR "/mseg.db"), paths.value(QStringLiteral("mseg.db"))));
    QVERIFY(QFile::copy(QStringLiteral(KOV_TEMPLATE_USER_DB), paths.value(QStringLiteral("user.db"))));

    const QString damagedPath = paths.value(file);
    QFile damaged(damagedPath);
    QVERIFY(damaged.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const qint64 size = damaged.size();
    std::unique_ptr<QSqlDatabase> holder;
    if (damage == QLatin1String("missing")) {
        QVERIFY(damaged.remove());
    } else if (damage == QLatin1String("empty") || damage == QLatin1String("cut")) {
        QVERIFY(damaged.resize(damage == QLatin1String("cut") ? size / 2 : 0));
    } else if (damage == QLatin1String("random")) {
        QByteArray bytes(int(size), '\0');
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), int(size / 4));
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(damaged.write(bytes), size);
        damaged.close();
    } else if (damage == QLatin1String("plain") || damage == QLatin1String("another-password")) {
        // The table the client looks for, in a file without the password or with another.
        QVERIFY(damaged.remove());
        {
            QSqlDatabase plain = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain"));
            plain.setDatabaseName(damagedPath);
            if (damage == QLatin1String("another-password"))
                plain.setPassword(DbTestFixture::password() + QStringLiteral("-another"));
            QVERIFY(plain.open());
            QVERIFY(QSqlQuery(plain).exec(QStringLiteral("create table NUMBER_RULES_USER (sln_id integer primary key, name)")));
            plain.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("plain"));
    }
    QMap<QString, QByteArray> before;
    for (const QString &path : paths)
        before.insert(path, contentOf(path));
    if (damage == QLatin1String("locked")) {
        // Another program in the middle of an exclusive transaction. Its lock lasts only while
        // this process opens the file no other way (closing any descriptor of it drops it).
        holder = std::make_unique<QSqlDatabase>(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder")));
        holder->setDatabaseName(damagedPath);
        holder->setPassword(DbTestFixture::password());
        QVERIFY(holder->open());
        QVERIFY(QSqlQuery(*holder).exec(QStringLiteral("BEGIN EXCLUSIVE")));
    }

    const QMap<QString, QString> printed = prepareDatabasesInChild(
        program, QStringLiteral("database-%1-%2").arg(QFileInfo(file).baseName(), damage));
    if (holder) {
        QVERIFY(QSqlQuery(*holder).exec(QStringLiteral("ROLLBACK")));
        holder.reset();
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    }
    QCOMPARE(printed.value(QStringLiteral("result")), QStringLiteral("0"));
    QCOMPARE(printed.value(QStringLiteral("titles")), QStringLiteral("Halvane"));
    QCOMPARE(printed.value(QStringLiteral("icons")), QString::number(QMessageBox::Critical));
    QCOMPARE(printed.value(QStringLiteral("texts")), text);
    if (damage == QLatin1String("locked"))
        QVERIFY(!text.contains(QStringLiteral("安装")));
    for (const QString &path : paths)
        QVERIFY2(contentOf(path) == before.value(path), qPrintable(path));
}

void tst_Launcher::restoreOverWhatTheOldDatabaseLeftIsWhole_data()
{
    QTest::addColumn<bool>("log");
    QTest::newRow("hot journal of the old user.db") << false;
    QTest::newRow("write-ahead log of the old user.db") << true;
}

// A restore was staged, and the user database it replaces has beside it what a client killed
// in the middle of a write leaves (a hot journal), or what another program that keeps a
// write-ahead log leaves. The next start's connection reads the restored rule sets, whole, and
// nothing of the old file stays beside it; the old file lies aside as last committed.
void tst_Launcher::restoreOverWhatTheOldDatabaseLeftIsWhole()
{
    QFETCH(bool, log);
    const QString program = m_scratch.path() + QStringLiteral("/restored/")
                            + QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral("/bin");
    const QString data = program + QStringLiteral("/../Data");
    QVERIFY(QDir().mkpath(data));
    for (const QString &name : {QStringLiteral("sys.db"), QStringLiteral("mseg.db")})
        QVERIFY(QFile::copy(QStringLiteral(KOV_DELIVERED_DB_DIR "/") + name, program + QLatin1Char('/') + name));
    const QString staged = data + QStringLiteral("/user.kovbak");
    QVERIFY(QFile::copy(QStringLiteral(KOV_TEMPLATE_USER_DB), staged));
    QVERIFY(QFile(staged).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QString before = valueIn(staged, userRules(QStringLiteral("main")));
    QCOMPARE(before, QString());

    // The old file: the rule sets "old 1" and "old 2" committed, then what was left beside it.
    const QString old = data + QStringLiteral("/old.db");
    QVERIFY(QFile::copy(staged, old));
    QCOMPARE(valueIn(old, QStringLiteral("insert into NUMBER_RULES_USER(name) values('old 1'), ('old 2')")), QString());
    const QString live = data + QStringLiteral("/user.db");
    QString oldRules = QStringLiteral("old 1|old 2");
    if (log) {
        QVERIFY(LeftSideFiles::writeAheadLog(old, DbTestFixture::password(),
                                             {QStringLiteral("insert into NUMBER_RULES_USER(name) values('in the log')")},
                                             live));
        oldRules += QStringLiteral("|in the log");
    } else {
        QVERIFY(LeftSideFiles::hotJournal(old, DbTestFixture::password(),
                                          {QStringLiteral("delete from NUMBER_RULES_USER"),
                                           QStringLiteral("create table half_written(b)"),
                                           QStringLiteral("insert into half_written values(zeroblob(300000))")},
                                          live));
    }
    QVERIFY(QFile::remove(old));
    QCOMPARE(valueIn(staged, QStringLiteral("insert into NUMBER_RULES_USER(name) values('restored')")), QString());

    const QMap<QString, QString> printed = prepareDatabasesInChild(program, QStringLiteral("restored"));
    QCOMPARE(printed.value(QStringLiteral("result")), QStringLiteral("1"));
    QCOMPARE(printed.value(QStringLiteral("rules")), QStringLiteral("restored"));
    QCOMPARE(printed.value(QStringLiteral("titles")), QString());

    QStringList left = QDir(data).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    const QStringList aside = left.filter(QRegularExpression(QStringLiteral("^user\\.\\d{14}$")));
    QCOMPARE(aside.size(), 1);
    left.removeOne(aside.first());
    QCOMPARE(left, QStringList{QStringLiteral("user.db")});
    QCOMPARE(valueIn(live, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    const QString oldFile = data + QLatin1Char('/') + aside.first();
    QCOMPARE(valueIn(oldFile, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    QCOMPARE(valueIn(oldFile, userRules(QStringLiteral("main"))), oldRules);
}

void tst_Launcher::lockHeldElsewhereWaitsASecondBeforeRefusing_data()
{
    QTest::addColumn<bool>("foreignRuntime");
    QTest::newRow("session of the user") << false;
    QTest::newRow("runtime fallback made by another user") << true;
}

// The client starts, whoever made the runtime folder's fallback first, and a second client
// is refused.
void tst_Launcher::lockHeldElsewhereWaitsASecondBeforeRefusing()
{
    QFETCH(bool, foreignRuntime);
    std::optional<ForeignRuntimeFolder> runtime;
    if (foreignRuntime) {
        runtime.emplace();
        QVERIFY(runtime->refusedByQt());
    }
    DialogAnswerer answerer;
    answerer.pressButton(QDialogButtonBox::Ok);
    SingleInstanceLock client(QStringLiteral("Halvane"));
    QVERIFY(Launcher::ensureSingleInstance(client));
    SingleInstanceLock second(QStringLiteral("Halvane"));
    QElapsedTimer waited;
    waited.start();
    QVERIFY(!Launcher::ensureSingleInstance(second));
    QVERIFY(waited.elapsed() >= 1000);
    QCOMPARE(answerer.seenTexts(), QStringList{"请关闭所有的Halvane程序，然后重试。"});

    SingleInstanceLock free(QStringLiteral("Other"));
    QVERIFY(Launcher::ensureSingleInstance(free));
}

// A live client holds the lock of its settings while it writes them: a second start, refused,
// leaves that lock, its file and its holder, alone.
void tst_Launcher::secondStartLeavesTheSettingsLockOfALiveClient()
{
    DialogAnswerer answerer;
    answerer.pressButton(QDialogButtonBox::Ok);
    SingleInstanceLock client(QStringLiteral("Halvane"));
    QVERIFY(Launcher::ensureSingleInstance(client));
    const QString lockPath = Registry::filePath() + QStringLiteral(".lock");
    QLockFile settings(lockPath);
    QVERIFY(settings.tryLock(0));
    const QByteArray holder = contentOf(lockPath);
    struct stat before;
    QCOMPARE(::stat(QFile::encodeName(lockPath).constData(), &before), 0);

    SingleInstanceLock second(QStringLiteral("Halvane"));
    QVERIFY(!Launcher::ensureSingleInstance(second));

    QCOMPARE(answerer.seenTexts(), QStringList{"请关闭所有的Halvane程序，然后重试。"});
    // The very file, still the client's.
    struct stat after;
    QCOMPARE(::stat(QFile::encodeName(lockPath).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(contentOf(lockPath), holder);
}

void tst_Launcher::resourcesAndStyleSheetLoad()
{
    qApp->setStyleSheet(QString());
    QVERIFY(Launcher::loadResources(m_database->programDir()));
    QVERIFY(qApp->styleSheet().contains(QStringLiteral("QPushButton")));

    // A style sheet on disk ends at its first zero byte.
    const QString sheet = m_database->programDir() + QStringLiteral("/own.qss");
    QFile file(sheet);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("QLabel { color: red; }\0garbage", 30));
    file.close();
    const QString kept = KOVDataBase::getQssName();
    QVERIFY(SqlTest::setConfig(QStringLiteral("qss_name"), QStringLiteral("own.qss")));
    QVERIFY(Launcher::loadResources(m_database->programDir()));
    QCOMPARE(qApp->styleSheet(), QStringLiteral("QLabel { color: red; }"));
    QVERIFY(SqlTest::setConfig(QStringLiteral("qss_name"), kept));
    qApp->setStyleSheet(QString());
}

void tst_Launcher::machineIdentityStoredOnce_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("stored") << "0123456789abcdef0123456789abcdef";
    QTest::newRow("none") << "";
}

void tst_Launcher::machineIdentityStoredOnce()
{
    QFETCH(QString, stored);
    QVERIFY(KOVDataBase::updateAppHash(stored));
    QVERIFY(Launcher::ensureMachineIdentity());
    const QString hash = KOVDataBase::getAppHash();
    if (!stored.isEmpty())
        QCOMPARE(hash, stored);
    else
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(hash).hasMatch(), qPrintable(hash));
}

// A run whose machine code is not stored would read none: the start stops, and says why.
void tst_Launcher::machineIdentityThatCannotBeStoredStopsTheStart()
{
    QVERIFY(KOVDataBase::updateAppHash(QString()));
    DialogAnswerer answerer;
    answerer.pressButton(QDialogButtonBox::Ok);
    bool started = true;
    {
        const StorageFault readOnly(StorageFault::ReadOnly);
        QVERIFY(readOnly.isActive());
        started = Launcher::ensureMachineIdentity();
    }
    QVERIFY(!started);
    QCOMPARE(answerer.seenTexts(), QStringList{"软件验证信息保存失败，程序无法启动。"});
    QCOMPARE(KOVDataBase::getAppHash(), QString());
}

void tst_Launcher::testModeOnlyFromTheFirstArgument_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("testMode");
    QTest::newRow("-test first") << QStringList{"HalvaneApp", "-test"} << true;
    QTest::newRow("-test and more") << QStringList{"HalvaneApp", "-test", "x"} << true;
    QTest::newRow("capitals") << QStringList{"HalvaneApp", "-TEST"} << false;
    QTest::newRow("-test second") << QStringList{"HalvaneApp", "x", "-test"} << false;
    QTest::newRow("none") << QStringList{"HalvaneApp"} << false;
}

void tst_Launcher::testModeOnlyFromTheFirstArgument()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, testMode);
    QCOMPARE(Launcher::isTestMode(arguments), testMode);
}

void tst_Launcher::versionCheck_data()
{
    QTest::addColumn<QString>("minver");
    QTest::addColumn<QString>("maxver");
    QTest::addColumn<bool>("testMode");
    QTest::addColumn<int>("answer"); // the button pressed in the question; 0: no question
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("quits");
    QTest::addColumn<QString>("updater"); // the updater's arguments; "-" : not started

    const QString forced = QStringLiteral("您的客户端版本太低，服务端已不支持，建议您立即升级，是否升级？");
    const QString optional = QStringLiteral("发现新版本,是否立即升级？");
    QTest::newRow("current") << "1.0.0" << "7.8.6" << false << 0 << "" << false << "-";
    QTest::newRow("forced refused") << "8.0.0" << "8.0.0" << false << int(QDialogButtonBox::No) << forced << true << "-";
    QTest::newRow("forced accepted") << "8.0.0" << "8.0.0" << true << int(QDialogButtonBox::Yes) << forced << true << "";
    QTest::newRow("optional, test mode") << "1.0.0" << "8.0.0" << true << int(QDialogButtonBox::Yes) << optional << true << "-test";
    QTest::newRow("optional accepted") << "1.0.0" << "8.0.0" << false << int(QDialogButtonBox::Yes) << optional << true << "";
    QTest::newRow("optional refused") << "1.0.0" << "8.0.0" << false << int(QDialogButtonBox::No) << optional << false << "-";
}

void tst_Launcher::versionCheck()
{
    QFETCH(QString, minver);
    QFETCH(QString, maxver);
    QFETCH(bool, testMode);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(bool, quits);
    QFETCH(QString, updater);

    HttpTestServer server;
    server.serve(QStringLiteral("/version.xml"), versionDocument(minver, maxver), "text/xml");
    QVERIFY(SqlTest::setConfig(QStringLiteral("appconfig_url"), server.url(QStringLiteral("/version.xml"))));
    // The updater: a script in the program folder that records its arguments.
    const QString program = m_database->programDir();
    const QString record = program + QStringLiteral("/updater.args");
    QFile::remove(record);
    const QString script = program + QStringLiteral("/record update.sh");
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\necho \"$*\" > updater.args.part && mv updater.args.part updater.args\n");
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    QVERIFY(SqlTest::setConfig(QStringLiteral("appupdate_name"), QStringLiteral("\"./record update.sh\"")));

    DialogAnswerer answerer;
    if (answer)
        answerer.pressButton(QDialogButtonBox::StandardButton(answer));
    QPointer<QSplashScreen> splash = new QSplashScreen(QPixmap(10, 10));
    QSplashScreen *handed = splash;
    const Launcher::VersionDecision decision = Launcher::checkVersion(testMode, handed, program);
    QCOMPARE(decision == Launcher::VersionDecision::Quit, quits);
    QCOMPARE(answerer.seenTexts(), question.isEmpty() ? QStringList() : QStringList{question});
    if (!question.isEmpty())
        QCOMPARE(answerer.seenTitles(), QStringList{"升级"});

    if (updater == QLatin1String("-")) {
        QVERIFY(splash);
        QCOMPARE(handed, splash.data());
        delete splash;
        // No child: no updater was started.
        QCOMPARE(::waitpid(-1, nullptr, WNOHANG), -1);
        QCOMPARE(errno, ECHILD);
        QVERIFY(!QFile::exists(record));
        return;
    }
    QVERIFY(!splash);
    QVERIFY(!handed);
    // The one child, the updater, has written its record when it ends.
    int status = 0;
    QVERIFY(::waitpid(-1, &status, 0) > 0);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QCOMPARE(::waitpid(-1, nullptr, WNOHANG), -1);
    QFile recorded(record);
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(recorded.readAll()).trimmed(), updater);
}

void tst_Launcher::windowPlacedAboveTheCentre()
{
    QCOMPARE(Launcher::placement(QRect(0, 0, 1280, 1024), QSize(1024, 720)), QPoint(128, 132));
    // The available area's own corner is not added; halves are truncated.
    QCOMPARE(Launcher::placement(QRect(50, 30, 1025, 761), QSize(1024, 720)), QPoint(0, 0));
}

void tst_Launcher::keptFilesReturnAtStartInOneMessage()
{
    // An export killed in an earlier run left the user's x.txt and y.txt in its working folder,
    // which it noted in the settings; another file has taken the name y.txt since. Its journal
    // is gone: the folder waits until nothing in it changed for a minute.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QDir dir(folder.path());
    const QString working = dir.filePath(QStringLiteral(".kovwork-0000abcd"));
    for (const QString &kept : {QStringLiteral("1.kept"), QStringLiteral("2.kept")})
        QVERIFY(QDir().mkpath(working + QLatin1Char('/') + kept));
    const auto write = [](const QString &path, const QByteArray &text) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    QVERIFY(write(working + QStringLiteral("/1.kept/x.txt"), "the user's x"));
    QVERIFY(write(working + QStringLiteral("/2.kept/y.txt"), "the user's y"));
    QVERIFY(write(dir.filePath(QStringLiteral("y.txt")), "another y"));
    const timeval old[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
    QCOMPARE(::utimes(QFile::encodeName(working).constData(), old), 0);
    QVERIFY(PublicationFolders::add(working));

    DialogAnswerer answerer;
    answerer.setScreenshotLibrary(QStringLiteral("HalvaneApp"));
    answerer.pressButton(QDialogButtonBox::Ok, QStringLiteral("returned"));
    returnKeptFiles();

    KOV_TRY_COMPARE(answerer.answered(), 1);
    QCOMPARE(answerer.seenTitles(), QStringList{"Halvane"});
    QCOMPARE(answerer.seenTexts(), QStringList{QStringLiteral("上次导出或比对文件时程序中断，以下 2 个文件已恢复：\n"
                                                              "文件夹：\u2068%1\u2069\n“\u2068x.txt\u2069”已恢复。\n"
                                                              "已有文件“\u2068y.txt\u2069”，原来的文件已另存为“\u2068y (2).txt\u2069”。")
                                                   .arg(QDir::toNativeSeparators(folder.path()))});
    QVERIFY(!QFile::exists(working));
    QFile returnedX(dir.filePath(QStringLiteral("x.txt")));
    QVERIFY(returnedX.open(QIODevice::ReadOnly));
    QCOMPARE(returnedX.readAll(), QByteArray("the user's x"));
    QFile returnedY(dir.filePath(QStringLiteral("y (2).txt")));
    QVERIFY(returnedY.open(QIODevice::ReadOnly));
    QCOMPARE(returnedY.readAll(), QByteArray("the user's y"));

    // Taken back once: the next start says nothing.
    returnKeptFiles();
    QCOMPARE(answerer.answered(), 1);
}

void tst_Launcher::keptFileNoRecordNamedIsShownByTheNameItCameOutTo()
{
    // The build before, killed as it settled, left a kept file its journal no longer names,
    // beside a noted working folder of this one's.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QDir dir(folder.path());
    const QString earlier = dir.filePath(QStringLiteral(".kovwork-0000abcd"));
    const QString noted = dir.filePath(QStringLiteral(".kovwork-0000abce"));
    QCOMPARE(::mkdir(QFile::encodeName(earlier).constData(), 0700), 0);
    QVERIFY(QDir().mkpath(noted));
    const auto write = [](const QString &path, const QByteArray &text) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    QVERIFY(write(earlier + QStringLiteral("/3.kept"), "the user's"));
    QVERIFY(write(earlier + QStringLiteral("/journal"), "kovwork-journal 1 locked\n"));
    QVERIFY(QFile::setPermissions(earlier + QStringLiteral("/journal"), QFile::ReadOwner | QFile::WriteOwner));
    const timeval old[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
    QCOMPARE(::utimes(QFile::encodeName(noted).constData(), old), 0);
    QVERIFY(PublicationFolders::add(noted));

    DialogAnswerer answerer;
    answerer.pressButton(QDialogButtonBox::Ok);
    returnKeptFiles();

    KOV_TRY_COMPARE(answerer.answered(), 1);
    QCOMPARE(answerer.seenTexts(), QStringList{QStringLiteral("上次导出或比对文件时程序中断，以下 1 个文件已恢复：\n"
                                                              "文件夹：\u2068%1\u2069\n“\u20683.kept\u2069”已恢复。")
                                                   .arg(QDir::toNativeSeparators(folder.path()))});
    QFile returned(dir.filePath(QStringLiteral("3.kept")));
    QVERIFY(returned.open(QIODevice::ReadOnly));
    QCOMPARE(returned.readAll(), QByteArray("the user's"));
    QVERIFY(!QFile::exists(earlier));
}

void tst_Launcher::startTellsWhereFilesLieAndUntilWhen_data()
{
    QTest::addColumn<int>("returnedFiles");
    QTest::newRow("one file back") << 1;
    QTest::newRow("more files back than the box shows") << 11;
}

// One noted folder is taken back; in another, the journal names another machine, whose task
// may still write there (a share), and nothing in it changed for an hour: it waits a day. The
// files that lie there come first, in sight however many came back.
void tst_Launcher::startTellsWhereFilesLieAndUntilWhen()
{
    QFETCH(int, returnedFiles);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QDir dir(folder.path());
    const auto write = [](const QString &path, const QByteArray &text) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    const QString returned = dir.filePath(QStringLiteral("returned/.kovwork-0000abcd"));
    const QString waiting = dir.filePath(QStringLiteral("waiting/.kovwork-0000abce"));
    QStringList aged{returned, waiting, waiting + QStringLiteral("/1.kept"), waiting + QStringLiteral("/1.kept/y.txt"),
                     waiting + QStringLiteral("/journal")};
    for (int file = 1; file <= returnedFiles; ++file) {
        const QString kept = returned + QStringLiteral("/%1.kept").arg(file);
        const QString name = returnedFiles == 1 ? QStringLiteral("x.txt") : QStringLiteral("x%1.txt").arg(file);
        QVERIFY(QDir().mkpath(kept));
        QVERIFY(write(kept + QLatin1Char('/') + name, "the user's x"));
        aged << kept << kept + QLatin1Char('/') + name;
    }
    QVERIFY(QDir().mkpath(waiting + QStringLiteral("/1.kept")));
    QVERIFY(write(waiting + QStringLiteral("/1.kept/y.txt"), "the user's y"));
    QVERIFY(write(waiting + QStringLiteral("/journal"), "kovwork-journal 2 another-machine another-boot 1 1\n"));
    QVERIFY(QFile::setPermissions(waiting + QStringLiteral("/journal"), QFile::ReadOwner | QFile::WriteOwner));
    const time_t changed = time(nullptr) - 3600;
    for (const QString &path : qAsConst(aged)) {
        const timeval times[2] = {{changed, 0}, {changed, 0}};
        QCOMPARE(::utimes(QFile::encodeName(path).constData(), times), 0);
    }
    QVERIFY(PublicationFolders::add(returned));
    QVERIFY(PublicationFolders::add(waiting));

    DialogAnswerer answerer;
    // No picture of the cut box: the fit check takes the "……" for a cut text.
    if (returnedFiles == 1)
        answerer.setScreenshotLibrary(QStringLiteral("HalvaneApp"));
    answerer.pressButton(QDialogButtonBox::Ok, QStringLiteral("lying"));
    returnKeptFiles();

    KOV_TRY_COMPARE(answerer.answered(), 1);
    const QString until = QDateTime::fromSecsSinceEpoch(changed + 24 * 3600).toString(QStringLiteral("yyyy/M/d HH:mm:ss"));
    const QString lyingPart = QStringLiteral("上次导出或比对文件时程序中断，以下 1 个文件尚未恢复：\n"
                                             "“\u2068y.txt\u2069”仍在“\u2068%1\u2069”，%2之后再次导出到其文件夹或启动本程序时恢复。")
                                  .arg(QDir::toNativeSeparators(waiting + QStringLiteral("/1.kept/y.txt")), until);
    const QString shown = answerer.seenTexts().value(0);
    if (returnedFiles == 1) {
        QCOMPARE(shown, lyingPart
                            + QStringLiteral("\n以下 1 个文件已恢复：\n文件夹：\u2068%1\u2069\n“\u2068x.txt\u2069”已恢复。")
                                  .arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("returned")))));
    } else {
        QVERIFY2(shown.startsWith(lyingPart + QStringLiteral("\n以下 11 个文件已恢复：\n")), qPrintable(shown));
        QVERIFY2(shown.endsWith(QStringLiteral("\n……")), qPrintable(shown));
    }
    QVERIFY(QFile::exists(waiting + QStringLiteral("/1.kept/y.txt")));

    // Alone, the files that lie there head the message.
    answerer.pressButton(QDialogButtonBox::Ok);
    returnKeptFiles();
    KOV_TRY_COMPARE(answerer.answered(), 2);
    QCOMPARE(answerer.seenTexts().value(1), lyingPart);
}

// The telling ends while the user types in the window: its message shows over it and the keys
// go on where they went.
void tst_Launcher::keptFilesMessageLeavesTheFocusWhereTheUserTypes()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(leaveFolderOfATaskJustMade(QDir(folder.path()).filePath(QStringLiteral(".kovwork-0000abcd")), QStringLiteral("f.txt")));

    QWidget window;
    auto *typing = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    typing->setFocus();
    KOV_TRY_COMPARE(QApplication::focusWidget(), typing);

    KeptFilesTelling telling;
    QMessageBox *box = tellKeptFiles(telling, &window);
    QVERIFY(box);
    QVERIFY2(box->text().contains(QStringLiteral("f.txt")), qPrintable(box->text()));
    // Neither modal, which would take the keys from the window, nor, where the platform lets a
    // window show without activating it (an X server; the offscreen platform activates every
    // window shown), active.
    QVERIFY(!QApplication::activeModalWidget());
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        QCOMPARE(QApplication::activeWindow(), &window);
        QCOMPARE(QApplication::focusWidget(), typing);
    }
    QTest::keyClicks(typing, QStringLiteral("abc"));
    QCOMPARE(typing->text(), QStringLiteral("abc"));
    box->button(QMessageBox::Ok)->click();
    KOV_TRY_VERIFY(!box->isVisible());
}

// The telling ends while the user answers a modal dialog: its message waits until the dialog
// has ended, and never shows in front of it.
void tst_Launcher::keptFilesMessageWaitsForAModalDialog()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(leaveFolderOfATaskJustMade(QDir(folder.path()).filePath(QStringLiteral(".kovwork-0000abce")), QStringLiteral("g.txt")));

    QWidget window;
    window.show();
    QDialog dialog(&window);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    KOV_TRY_COMPARE(QApplication::activeModalWidget(), &dialog);

    KeptFilesTelling telling;
    QVERIFY(!tellKeptFiles(telling, &window));
    dialog.accept();
    QMessageBox *box = nullptr;
    KOV_TRY_VERIFY((box = window.findChild<QMessageBox *>()) && box->isVisible());
    QVERIFY2(box->text().contains(QStringLiteral("g.txt")), qPrintable(box->text()));
    box->button(QMessageBox::Ok)->click();
    KOV_TRY_VERIFY(!box->isVisible());
}

namespace {

// A working folder whose journal names another machine and was written just now, as a task
// running there writes it: it waits a day, its kept files told of. Each of names is a kept file.
bool leaveFolderOfATaskElsewhere(const QString &working, const QStringList &names)
{
    for (int i = 0; i < names.size(); ++i) {
        QFile kept(working + QStringLiteral("/%1.kept/").arg(i + 1) + names.at(i));
        if (!QDir().mkpath(QFileInfo(kept).path()) || !kept.open(QIODevice::WriteOnly))
            return false;
    }
    QFile journal(working + QStringLiteral("/journal"));
    const QByteArray header = "kovwork-journal 2 another-machine another-boot 1 1\n";
    return journal.open(QIODevice::WriteOnly) && journal.write(header) == header.size()
           && journal.setPermissions(QFile::ReadOwner | QFile::WriteOwner) && PublicationFolders::add(working);
}

// Waits for telling's told (started by step) and gives the names of the files it told as lying
// in working folders, sorted; "<nothing told>" when the test's bound passed first.
template <typename Step>
QStringList toldAsLying(KeptFilesTelling &telling, Step step)
{
    std::optional<PublicationFolders::Recovery> told;
    const QMetaObject::Connection connection = QObject::connect(
        &telling, &KeptFilesTelling::told, [&told](const PublicationFolders::Recovery &recovery) { told = recovery; });
    step();
    const bool came = TestBound::waitUntil([&told] { return told.has_value(); });
    QObject::disconnect(connection);
    if (!came)
        return {QStringLiteral("<nothing told>")};
    QStringList names;
    for (const PublicationFolders::Lying &file : told->lying)
        names << QFileInfo(file.path).fileName();
    names.sort();
    return names;
}

} // namespace

// The start decides that the folder waits, and walks its kept files only once the telling
// starts, on a thread of its own: a kept file that comes after the start's step is told too.
void tst_Launcher::keptFilesAreWalkedOffTheStartsPath()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString working = QDir(folder.path()).filePath(QStringLiteral(".kovwork-0000abcd"));
    QVERIFY(leaveFolderOfATaskElsewhere(working, {QStringLiteral("f.txt")}));

    KeptFilesTelling telling;
    QVERIFY(QDir().mkpath(working + QStringLiteral("/2.kept")));
    QFile later(working + QStringLiteral("/2.kept/g.txt"));
    QVERIFY(later.open(QIODevice::WriteOnly));
    later.close();
    QCOMPARE(toldAsLying(telling, [&telling] { telling.start(); }),
             (QStringList{QStringLiteral("f.txt"), QStringLiteral("g.txt")}));
}

void tst_Launcher::closingTheWindowEndsTheTelling_data()
{
    QTest::addColumn<bool>("closed");
    QTest::newRow("closed") << true;
    // Gone from the screen another way: the telling ends, and its message does not show.
    QTest::newRow("hidden") << false;
}

// The user closes the window before the telling has ended: it ends, no message shows, and the
// kept files lie there still for the next start, which tells of them.
void tst_Launcher::closingTheWindowEndsTheTelling()
{
    QFETCH(bool, closed);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString working = QDir(folder.path()).filePath(QStringLiteral(".kovwork-0000abcd"));
    QStringList names;
    for (int i = 1; i <= 100; ++i)
        names << QStringLiteral("f%1.txt").arg(i);
    names.sort();
    QVERIFY(leaveFolderOfATaskElsewhere(working, names));

    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, TestBound::remainingMs()));
    {
        KeptFilesTelling telling;
        // Closed before the telling can end: its end reaches the window through the event loop.
        const QStringList told = toldAsLying(telling, [&] {
            Launcher::returnKeptFiles(telling, &window);
            closed ? void(window.close()) : window.hide();
        });
        QCOMPARE(told, closed ? QStringList() : names);
        // A message would show by now.
        for (QWidget *widget : QApplication::topLevelWidgets())
            QVERIFY2(!widget->isVisible(), widget->metaObject()->className());
    }
    QDirIterator kept(working, {QStringLiteral("*.txt")}, QDir::Files, QDirIterator::Subdirectories);
    int left = 0;
    for (; kept.hasNext(); kept.next())
        ++left;
    QCOMPARE(left, names.size());

    KeptFilesTelling next;
    QCOMPARE(toldAsLying(next, [&next] { next.start(); }), names);
}

void tst_Launcher::messageShowsTheFirstTenReturnedFilesEachOnOneLine_data()
{
    QTest::addColumn<QStringList>("names");
    // Each name's line as the message shows it.
    QTest::addColumn<QStringList>("shown");

    const auto numbered = [](int count) {
        QStringList names;
        for (int i = 1; i <= count; ++i)
            names.append(QStringLiteral("合同%1.txt").arg(i));
        return names;
    };
    const auto plain = [](const QStringList &names) {
        QStringList lines;
        for (const QString &name : names)
            lines.append(QStringLiteral("“\u2068%1\u2069”已恢复。").arg(name));
        return lines;
    };
    QTest::newRow("11 files") << numbered(11) << plain(numbered(11));
    QTest::newRow("1,000 files") << numbered(1000) << plain(numbered(1000));
    QTest::newRow("a name with a right-to-left override")
        << QStringList{QStringLiteral("报价\u202etxt.exe\u202c单.txt")}
        << QStringList{QStringLiteral("“\u2068报价<U+202E>txt.exe<U+202C>单.txt\u2069”已恢复。")};
    QTest::newRow("a name with a line break")
        << QStringList{QStringLiteral("合同\n文件夹：／etc.txt")}
        << QStringList{QStringLiteral("“\u2068合同<U+000A>文件夹：／etc.txt\u2069”已恢复。")};
    QTest::newRow("names with a line and a paragraph separator")
        << QStringList{QStringLiteral("合同\u2028文件夹：／etc.txt"), QStringLiteral("报价\u2029单.txt")}
        << QStringList{QStringLiteral("“\u2068合同<U+2028>文件夹：／etc.txt\u2069”已恢复。"),
                       QStringLiteral("“\u2068报价<U+2029>单.txt\u2069”已恢复。")};
}

void tst_Launcher::messageShowsTheFirstTenReturnedFilesEachOnOneLine()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, shown);

    // A killed export left the user's files in its working folder, without a journal.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString working = QDir(folder.path()).filePath(QStringLiteral(".kovwork-0000abcd"));
    for (int i = 0; i < names.size(); ++i) {
        const QString kept = working + QStringLiteral("/%1.kept/").arg(i + 1);
        QVERIFY(QDir().mkpath(kept));
        QFile file(kept + names.at(i));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const timeval old[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
    QCOMPARE(::utimes(QFile::encodeName(working).constData(), old), 0);
    QVERIFY(PublicationFolders::add(working));

    // No picture: the fit check takes the "……" for a cut text.
    DialogAnswerer answerer;
    QString details;
    int height = 0;
    answerer.setInspector([&](QWidget *dialog) {
        if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
            details = box->detailedText();
            height = box->sizeHint().height();
        }
    });
    answerer.pressButton(QDialogButtonBox::Ok);
    returnKeptFiles();
    KOV_TRY_COMPARE(answerer.answered(), 1);

    // The box fits on the screen, its button in sight.
    QVERIFY2(height > 0 && height <= QGuiApplication::primaryScreen()->availableGeometry().height(),
             qPrintable(QString::number(height)));
    // The header, the folder, a line a file for the first ten, "……" for the others, whose lines
    // are all in the details.
    QCOMPARE(answerer.answered(), 1);
    QStringList lines = answerer.seenTexts().value(0).split(QLatin1Char('\n'));
    QCOMPARE(lines.takeFirst(), QStringLiteral("上次导出或比对文件时程序中断，以下 %1 个文件已恢复：").arg(names.size()));
    const QString folderLine = QStringLiteral("文件夹：\u2068%1\u2069").arg(QDir::toNativeSeparators(folder.path()));
    QCOMPARE(lines.takeFirst(), folderLine);
    const bool more = names.size() > 10;
    if (more)
        QCOMPARE(lines.takeLast(), QStringLiteral("……"));
    QCOMPARE(lines.size(), qMin(names.size(), 10));
    for (const QString &line : qAsConst(lines))
        QVERIFY2(shown.contains(line), qPrintable(line));
    lines.removeDuplicates();
    QCOMPARE(lines.size(), qMin(names.size(), 10));
    if (!more) {
        QCOMPARE(details, QString());
        return;
    }
    QStringList all = details.split(QLatin1Char('\n'));
    QCOMPARE(all.takeFirst(), folderLine);
    all.sort();
    shown.sort();
    QCOMPARE(all, shown);
}

KOV_WIDGET_TEST_MAIN_WITH_CHILD(tst_Launcher, prepareDatabasesChild)

#include "tst_Launcher.moc"
