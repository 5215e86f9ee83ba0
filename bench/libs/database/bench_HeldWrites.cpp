// The background writes a user reaches, each called as the client calls it from a thread of
// its own, beside another program that holds the written file, beside the client's own backup,
// or beside both; each row in a process of its own, on a private copy of the databases. For
// each row: whether each write said it was stored (its return, where it has one: nothing from
// a void, false or a negative number for failed, anything else for stored), whether what it
// wrote is in the file afterwards (read back through a connection of its own once the other
// program has let go: the rows written against those expected, and the earlier data whole
// where it is not), how long each write took, and the window's longest wait: this thread, as
// the window's, reads the same file through KOVDataBase's own read functions every 50 ms and
// notes the longest read and how late its timer came.
//
// Rows (the written file; where the client calls the write, and on which thread):
//   packs          user.db  ZxshDB::updateShkjZxshSltPacknos, 20 packs, none stored before
//                           (modules/selfselect/AutoSyncZxshSltPackno.cpp, the pack sync's
//                           ZxshSyncThread; it runs while the user has no pack stored)
//   packs-stored   user.db  the same over the 20 packs stored before, each delete of its
//                           delete a pack removing one
//   tasks          user.db  ZxshDB::updateShkjZxshTaskInfos, 20 tasks, 10 of them stored before
//                           with another state (AutoSyncZxshData.cpp, the task sync's thread)
//   srv-param      sys.db   KOVDataBase::updateSrvParam, 10 parameters over the 10 stored
//                           (modules/numcheck/AutoLogin.cpp at sign-in, and
//                           modules/mainwindow/SysParamRefresh.cpp on AutoDownload: threads of
//                           their own)
//   text-ad        sys.db   KOVDataBase::updateTextAd, 20 over 20
//   page-ad        sys.db   KOVDataBase::updatePageAd, 10 over 10
//   corp-prefix    sys.db   KOVDataBase::updateCorpPrefix, 4 carriers' prefixes over 3
//   client-config  sys.db   KOVDataBase::updateClientConfig, 3 providers over 2
//   config-urls    sys.db   KOVDataBase::updateConfigUrls, 3 over 2 (no caller today)
//   settings       sys.db   the 10 settings UpdateSysDb stores (updateBannerAd to
//                           updateSSOPayUrl), each a write of its own
//                           (libs/core/services/UpdateSysDb.cpp, as the server tables above:
//                           apps/launcher/Launcher.cpp at start, on the application's thread
//                           before the window shows)
//   upload-quick   user.db  a quick-check upload's progress and states, as UploadWorker's pass
//                           writes them (modules/shared/checktabs/UploadWorker.cpp, the upload
//                           PassThread): addFileUpload of the user's next file (UploadForm.cpp,
//                           on the window's thread in the client), updateFileUploadInterrupted,
//                           updateFileUploadState (Running), updateFileUploadPercent every 5 ms
//                           for the hold and 2 s more (10 s without a hold of some seconds, 70 s
//                           beside a hold for good, and at least until the first backup has
//                           ended), updateFileUploadSrvInfo, updateFileUploadState (Submitted);
//                           the reads between them (rowIn) left out. Each update is told by a
//                           trigger that logs it in the file, so that each is looked for after.
//   upload-numcheck user.db the same for a number-check upload of a provider
//   abuse          user.db  the anti-abuse store of a heavy user's pass, as its sync stores it
//                           (modules/abuse/AutoSyncData.cpp): updateWoolCheckDealInfos of 1,000
//                           running tasks over 1,000 (500 gone), then deleteWoolFinishExceptSrvIDs
//                           and updateWoolCheckFinishInfos of 300,000 finished tasks over 300,000
//                           (10,000 gone, 10,000 new, the rest changed)
//   rec            user.db  the recommendation store (modules/rec/AutoSyncData.cpp):
//                           KOVDataBase::updateSegRecInfo of every segment of the numbering
//                           plan (700,000) over 1,000
// The quick-check and number-check passes and the segment installation are rows of
// bench_database_LargeWrites (quick, numcheck, segments).
//
// Plain Write operations of libs/database (DbOperation op(DbOperation::Write), no table named)
// and where they run: off the window's thread, the rows above (ZxshDB.cpp; KOVDataBaseServerTables.cpp;
// KOVDataBaseSettings.cpp's writeSetting; KOVDataBaseUpload.cpp). On the in-memory database
// alone, which no other program holds: updateDynamicSegInfo (libs/numchk-client/SegmentUpdate.cpp,
// its thread), ZxshDB::deletePackRealPnum, updatePackRealPnum and updateSegRealPnum
// (modules/selfselect/QueryPackRealPnum.cpp, QuerySegRealPnum.cpp), the segment groupings
// of KOVDataBaseRegions.cpp. On the window's thread: updateLoginInfo and
// updateDefaultNumchkCorp (modules/user/DialogLogin.cpp), updateImportDir and updateExportDir
// (modules/shared/common/StartFolder.cpp), the schemes of modules/scheme/FormHelpme.cpp,
// ZxshDB::addShkjZxshTask (modules/selfselect/DialogSelectSegment.cpp), updateZxshDealStatus
// and delShkjZxshTaskByID (FormShkjFree.cpp), the finished tabs' cache paths and deletes
// (FinishedTab.cpp, FormShkjFinished.cpp, UploadTab.cpp), updateAppHash (apps/launcher), the
// number-check tables' rekeying at the connection's opening, and updateSrvParam once more from
// modules/mainwindow/DialogAbout.cpp. No caller: updateSegInfo, clearFileUpload,
// updateFileUploadOutdateDataBySrvIDs, delWoolByID, delBzjcByID, KOVDataBase::updateZxshTaskInfos
// and KOVDataBase::addShkjZxshTask.
//
// Options:
//   --hold write|read   another program (this program again, AnotherProgram.h) holds the
//                       written file's write lock (an open BEGIN IMMEDIATE transaction with a
//                       row written in it) or a read (a statement stepped and left open)
//   --hold-for s        for s seconds (10 unless given; 0: for good, until the writes end)
//   --hold-after ms     from ms after the row began (0 unless given: before the writes begin)
//   --reader-open       another program reads the file every 1 ms, its statement left open
//                       between two reads (stepped once, 1 ms asleep, reset and stepped again),
//                       from --hold-after until the writes end
//   --backup MB         the client's own backup (BackupArchive::write, its copies
//                       DatabaseFileCopy's) of the three files, the user database grown to MB
//                       (made once beside the program, GrownUserDatabase.h), one backup after
//                       another until the writes have ended; the writes begin once the first
//                       backup copies. Run as root, the page cache is dropped before each
//                       backup, so that its copy reads from the disk.
// A write still running 180 s after it began beside another program is asked to stop, as the
// window stops a thread, and the row says so.
// The exit status is 0 only if no write said it was stored that is not in the file, every write
// is stored or said it failed, none left the rows it replaces half written, and the window never
// waited 1 s; the verdict line says what failed. The last line of a row, beginning with "=",
// sums it up.
//   ./bench/bench_database_HeldWrites <row> [--hold write|read] [--hold-for s] [--hold-after ms]
//       [--reader-open] [--backup MB]
//   ./bench/bench_database_HeldWrites --all [<row>...] [--hold write|read] [--hold-for s]
//       [--hold-after ms] [--reader-open] [--backup MB] [--verbose]
// --all runs each row (those named, or every one) with each hold in turn, each in a process
// of its own: the write lock and a read, each 10, 30 and 70 s and for good, and the reader that
// leaves its statement open (only the kind or the time given, where --hold, --hold-for or
// --reader-open is given), and prints each one's last line (--verbose: all it printed).
// Only calls that the builds before this one have too, so that the same source measures them.

#include <AnotherProgram.h>
#include <GbkTestFile.h>
#include <GrownUserDatabase.h>

#include <database/KOVDataBase.h>
#include <database/ZxshDB.h>
#include <mainwindow/BackupArchive.h>
#include <mainwindow/DatabaseFiles.h>
#include <sqlcipher/SqlCipherDriver.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QMap>
#include <QMultiMap>
#include <QProcess>
#include <QSemaphore>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QVector>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <type_traits>

namespace {

const QString User = QStringLiteral("me");
// A number-check provider, as the client configuration names it.
const QString Provider = QStringLiteral("numchk1");
constexpr int WindowEveryMs = 50;
constexpr qint64 WindowBoundMs = 1000;
constexpr int PercentEveryMs = 5;
// How long a write still running beside another program is asked to stop after: three times
// the bound of a write's tries beside a file held.
constexpr qint64 StopAfterMs = 180000;
// A heavy user's finished anti-abuse tasks, and its running ones.
constexpr int FinishedTasks = 300000;
constexpr int RunningTasks = 1000;
// Every segment of the mobile numbering plan.
constexpr int PlanFirst = 1300000;
constexpr int PlanSegments = 700000;
constexpr int EarlierRecommendations = 1000;

// What a write said of itself.
enum class Report { None, Stored, Failed };

template<typename Result>
Report reportOf(const Result &result)
{
    if constexpr (std::is_same_v<Result, Report>)
        return result;
    else if constexpr (std::is_same_v<Result, bool>)
        return result ? Report::Stored : Report::Failed;
    else
        return result < 0 ? Report::Failed : Report::Stored;
}

// One write of a row, as its thread made it.
struct Write
{
    QString name;
    // The row's check that finds it in the file, and the value it looks for.
    int check = 0;
    QVariant value;
    Report report = Report::None;
    qint64 startMs = 0;
    qint64 ms = 0;
};

// Calls the writes on the row's thread, each timed and what it said kept.
class Writer
{
public:
    Writer(const QElapsedTimer &clock, const std::function<bool()> &seriesGoesOn)
        : m_clock(clock)
        , m_seriesGoesOn(seriesGoesOn)
    {
    }

    template<typename Call>
    void operator()(const QString &name, int check, const QVariant &value, Call call)
    {
        Write write{name, check, value};
        write.startMs = m_clock.elapsed();
        m_inProgressSince = write.startMs;
        QElapsedTimer timer;
        timer.start();
        if constexpr (std::is_void_v<decltype(call())>) {
            call();
            write.report = Report::None;
        } else {
            write.report = reportOf(call());
        }
        write.ms = timer.elapsed();
        m_inProgressSince = -1;
        m_writes.append(write);
    }
    template<typename Call>
    void operator()(const QString &name, int check, Call call)
    {
        (*this)(name, check, QVariant(), call);
    }

    // Whether a series of writes (an upload's progress) goes on.
    bool seriesGoesOn() const { return m_seriesGoesOn() && !QThread::currentThread()->isInterruptionRequested(); }
    qint64 now() const { return m_clock.elapsed(); }
    // When the write in progress began; -1 between two writes. Any thread.
    qint64 inProgressSince() const { return m_inProgressSince.load(); }
    const QVector<Write> &writes() const { return m_writes; }

private:
    const QElapsedTimer &m_clock;
    const std::function<bool()> m_seriesGoesOn;
    std::atomic<qint64> m_inProgressSince{-1};
    QVector<Write> m_writes;
};

// What the file holds of a write once the other program has let go.
struct Outcome
{
    enum State { Written, Earlier, Neither } state = Earlier;
    QString detail;
};

// Every row a statement reads on the checking connection, its columns joined by '|', sorted.
QStringList readRows(QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    QStringList rows;
    if (!query.exec()) {
        rows << QStringLiteral("(read failed: %1)").arg(query.lastError().text());
        return rows;
    }
    while (query.next()) {
        QStringList columns;
        for (int i = 0; i < query.record().count(); ++i)
            columns << query.value(i).toString();
        rows << columns.join(QLatin1Char('|'));
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The rows a write replaces: those it writes, and those the file held before it.
struct ReplacedRows
{
    QString sql;
    QVariantList values;
    QStringList written;
    QStringList earlier;

    void readEarlier(QSqlDatabase &db) { earlier = readRows(db, sql, values); }

    Outcome outcome(QSqlDatabase &db) const
    {
        const QStringList now = readRows(db, sql, values);
        const auto kept = [&now](const QStringList &rows) {
            int found = 0;
            for (const QString &row : rows)
                found += now.contains(row);
            return found;
        };
        Outcome outcome;
        outcome.state = now == written ? Outcome::Written : now == earlier ? Outcome::Earlier : Outcome::Neither;
        outcome.detail = QStringLiteral("%1 rows: %2 of the %3 written, %4 of the %5 earlier")
                             .arg(now.size())
                             .arg(kept(written))
                             .arg(written.size())
                             .arg(kept(earlier))
                             .arg(earlier.size());
        return outcome;
    }
};

struct Row
{
    QString name;
    QString file; // "user.db" or "sys.db"
    // Before the run, through the client's own calls and the checking connection.
    std::function<void(QSqlDatabase &check)> setup;
    // The writes, on the row's thread.
    std::function<void(Writer &writer)> write;
    std::function<Outcome(QSqlDatabase &check, const Write &write)> verify;
};

// A row that makes one write over the rows given.
Row replacingRow(const QString &name, const QString &file, const std::shared_ptr<ReplacedRows> &rows,
                 const std::function<void()> &earlier, const QString &writeName, const std::function<Report()> &write)
{
    Row row{name, file};
    row.setup = [rows, earlier](QSqlDatabase &check) {
        earlier();
        rows->readEarlier(check);
    };
    row.write = [writeName, write](Writer &writer) { writer(writeName, 0, write); };
    row.verify = [rows](QSqlDatabase &check, const Write &) { return rows->outcome(check); };
    return row;
}

template<typename Call>
std::function<Report()> reporting(Call call)
{
    return [call] {
        if constexpr (std::is_void_v<decltype(call())>) {
            call();
            return Report::None;
        } else {
            return reportOf(call());
        }
    };
}

// --- The self-select syncs

// The service's pack list of the user: 20 packs of a city, taken at time.
QMultiMap<QString, QString> packList(const QString &time)
{
    QMultiMap<QString, QString> rows;
    for (int i = 19; i >= 0; --i) {
        rows.insert(QStringLiteral("packno"), QStringLiteral("P2026%1").arg(i, 4, 10, QLatin1Char('0')));
        rows.insert(QStringLiteral("province"), QStringLiteral("广东"));
        rows.insert(QStringLiteral("city"), QStringLiteral("深圳"));
        rows.insert(QStringLiteral("inserttime"), time);
    }
    return rows;
}

Row packsRow(bool stored)
{
    const QString time = QStringLiteral("2026-12-12 10:00:00");
    auto rows = std::make_shared<ReplacedRows>();
    rows->sql = QStringLiteral("select packno, province, city, inserttime from SHKJ_ZXSH_TASK_PACKNO where usercode = ?");
    rows->values = {User};
    for (int i = 0; i < 20; ++i)
        rows->written << QStringLiteral("P2026%1|广东|深圳|%2").arg(i, 4, 10, QLatin1Char('0')).arg(time);
    std::sort(rows->written.begin(), rows->written.end());
    return replacingRow(
        stored ? QStringLiteral("packs-stored") : QStringLiteral("packs"), QStringLiteral("user.db"), rows,
        [stored] {
            if (stored)
                (void)ZxshDB::updateShkjZxshSltPacknos(packList(QStringLiteral("2026-12-01 08:00:00")), User);
        },
        QStringLiteral("ZxshDB::updateShkjZxshSltPacknos"),
        reporting([list = packList(time)] { return ZxshDB::updateShkjZxshSltPacknos(list, User); }));
}

// The service's task list of the user: tasks first to last, in state.
QMultiMap<QString, QString> taskList(int first, int last, const QString &state)
{
    QMultiMap<QString, QString> rows;
    for (int i = last; i >= first; --i) {
        const auto add = [&rows](const char *key, const QString &value) { rows.insert(QLatin1String(key), value); };
        add("ssid", QStringLiteral("S%1").arg(i, 4, 10, QLatin1Char('0')));
        add("dealstatus", state);
        add("province", QStringLiteral("广东"));
        add("city", QStringLiteral("深圳"));
        add("updatedays", QStringLiteral("7"));
        add("isp", QStringLiteral("1"));
        add("neednum", QStringLiteral("1000"));
        add("rpnum", state == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("%1").arg(500 + i));
        add("inserttime", QStringLiteral("2026-12-12 09:00:00"));
        add("finishtime", state == QLatin1String("1") ? QString() : QStringLiteral("2026-12-12 10:00:00"));
    }
    return rows;
}

Row tasksRow()
{
    auto rows = std::make_shared<ReplacedRows>();
    rows->sql = QStringLiteral("select ssid, dealstatus, rpnum, finishtime from SHKJ_ZXSH_TASK where usercode = ?");
    rows->values = {User};
    for (int i = 0; i < 20; ++i)
        rows->written << QStringLiteral("S%1|2|%2|2026-12-12 10:00:00").arg(i, 4, 10, QLatin1Char('0')).arg(500 + i);
    std::sort(rows->written.begin(), rows->written.end());
    return replacingRow(
        QStringLiteral("tasks"), QStringLiteral("user.db"), rows,
        [] { (void)ZxshDB::updateShkjZxshTaskInfos(taskList(0, 9, QStringLiteral("1")), User); },
        QStringLiteral("ZxshDB::updateShkjZxshTaskInfos"),
        reporting([list = taskList(0, 19, QStringLiteral("2"))] { return ZxshDB::updateShkjZxshTaskInfos(list, User); }));
}

// --- The server tables

QMap<QString, QString> numberedMap(const QString &key, const QString &value, int count)
{
    QMap<QString, QString> map;
    for (int i = 0; i < count; ++i)
        map.insert(key.arg(i), value.arg(i));
    return map;
}

QStringList pairRows(const QMap<QString, QString> &map)
{
    QStringList rows;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        rows << it.key() + QLatin1Char('|') + it.value();
    std::sort(rows.begin(), rows.end());
    return rows;
}

Row srvParamRow()
{
    const auto params = [](const QString &value) {
        static const char *const names[] = {"JSJCpnumMaxSize", "JSJCpnumMinSize", "JSJCmonthMaxNum_free", "JSJCmonthMaxNum_pay",
                                            "BZJCmaxfile",     "BZJCminfile",     "price_a",              "price_b",
                                            "notice",          "upload_host"};
        QMap<QString, QString> map;
        int i = 0;
        for (const char *name : names)
            map.insert(QLatin1String(name), value.arg(++i));
        return map;
    };
    const QMap<QString, QString> written = params(QStringLiteral("new value %1"));
    auto rows = std::make_shared<ReplacedRows>();
    rows->sql = QStringLiteral("select srv_param_name, srv_param_value from srv_param where srv_id = ?");
    rows->values = {Provider};
    rows->written = pairRows(written);
    return replacingRow(
        QStringLiteral("srv-param"), QStringLiteral("sys.db"), rows,
        [params] { (void)KOVDataBase::updateSrvParam(Provider, params(QStringLiteral("old value %1"))); },
        QStringLiteral("KOVDataBase::updateSrvParam"),
        reporting([written] { return KOVDataBase::updateSrvParam(Provider, written); }));
}

Row pairTableRow(const QString &name, const QString &select, bool (*store)(const QMap<QString, QString> &),
                 const QMap<QString, QString> &earlier, const QMap<QString, QString> &written, const QString &writeName)
{
    auto rows = std::make_shared<ReplacedRows>();
    rows->sql = select;
    rows->written = pairRows(written);
    return replacingRow(
        name, QStringLiteral("sys.db"), rows,
        [store, earlier] {
            if (!earlier.isEmpty())
                (void)store(earlier);
        },
        writeName, reporting([store, written] { return store(written); }));
}

QMap<QString, QString> carrierPrefixes(const QString &extra)
{
    return {{QStringLiteral("CMCC"), QStringLiteral("134,135,136,137,138,139,147,150,151,152,157,158,159,172,178,182,183,184,187,188,195,197,198") + extra},
            {QStringLiteral("CUCC"), QStringLiteral("130,131,132,145,155,156,166,171,175,176,185,186,196") + extra},
            {QStringLiteral("CTCC"), QStringLiteral("133,149,153,173,177,180,181,189,190,191,193,199") + extra},
            {QStringLiteral("VNO"), QStringLiteral("162,165,167,170") + extra}};
}

Row clientConfigRow()
{
    const auto providers = [](int count, const QString &host) {
        QMap<QString, QStringList> configs;
        for (int i = 1; i <= count; ++i) {
            configs.insert(QStringLiteral("numchk%1").arg(i),
                           {QStringLiteral("号码检测%1").arg(i), QStringLiteral("http://%1/notice/%2.html").arg(host).arg(i),
                            QStringLiteral("%1%2.example.cn").arg(host).arg(i), QStringLiteral("86")});
        }
        return configs;
    };
    const QMap<QString, QStringList> written = providers(3, QStringLiteral("new"));
    auto rows = std::make_shared<ReplacedRows>();
    rows->sql = QStringLiteral("select id, name, notice_url, host, port from client_config");
    // The provider "default" comes first, its notice host the stored setting's (the delivered one).
    rows->written << QStringLiteral("default|default|localhost|newhost.example.cn|8086");
    for (auto it = written.cbegin(); it != written.cend(); ++it)
        rows->written << it.key() + QLatin1Char('|') + it.value().join(QLatin1Char('|'));
    std::sort(rows->written.begin(), rows->written.end());
    return replacingRow(
        QStringLiteral("client-config"), QStringLiteral("sys.db"), rows,
        [providers] {
            (void)KOVDataBase::updateClientConfig(providers(2, QStringLiteral("old")), QStringLiteral("oldhost.example.cn"),
                                            QStringLiteral("86"));
        },
        QStringLiteral("KOVDataBase::updateClientConfig"), reporting([written] {
            return KOVDataBase::updateClientConfig(written, QStringLiteral("newhost.example.cn"), QStringLiteral("8086"));
        }));
}

Row configUrlsRow()
{
    const auto urls = [](const QString &host, int count) {
        QStringList list;
        for (int i = 1; i <= count; ++i)
            list << QStringLiteral("http://%1%2.example.cn/halvane/dataconfig.xml").arg(host).arg(i);
        return list;
    };
    auto rows = std::make_shared<ReplacedRows>();
    rows->sql = QStringLiteral("select value from config where name = 'config_url'");
    rows->written = urls(QStringLiteral("new"), 3);
    std::sort(rows->written.begin(), rows->written.end());
    return replacingRow(
        QStringLiteral("config-urls"), QStringLiteral("sys.db"), rows,
        [urls] { (void)KOVDataBase::updateConfigUrls(urls(QStringLiteral("old"), 2)); },
        QStringLiteral("KOVDataBase::updateConfigUrls"),
        reporting([list = urls(QStringLiteral("new"), 3)] { return KOVDataBase::updateConfigUrls(list); }));
}

Row settingsRow()
{
    struct Setting
    {
        const char *key;
        bool (*store)(const QString &);
        const char *writeName;
    };
    static const Setting settings[] = {
        {"banner_ad", &KOVDataBase::updateBannerAd, "KOVDataBase::updateBannerAd"},
        {"website_url", &KOVDataBase::updateWebsiteUrl, "KOVDataBase::updateWebsiteUrl"},
        {"website_title", &KOVDataBase::updateWebsiteTitle, "KOVDataBase::updateWebsiteTitle"},
        {"helpme_url", &KOVDataBase::updateHelpmeUrl, "KOVDataBase::updateHelpmeUrl"},
        {"banner_topad", &KOVDataBase::updateBannerTopAd, "KOVDataBase::updateBannerTopAd"},
        {"banner_bottomad", &KOVDataBase::updateBannerBottomAd, "KOVDataBase::updateBannerBottomAd"},
        {"riddle_url", &KOVDataBase::updateRiddleUrl, "KOVDataBase::updateRiddleUrl"},
        {"sso_account_url", &KOVDataBase::updateSSOAccountUrl, "KOVDataBase::updateSSOAccountUrl"},
        {"sso_reg_url", &KOVDataBase::updateSSORegUrl, "KOVDataBase::updateSSORegUrl"},
        {"sso_pay_url", &KOVDataBase::updateSSOPayUrl, "KOVDataBase::updateSSOPayUrl"},
    };
    const auto value = [](int i) { return QStringLiteral("http://new.example.cn/setting/%1.html").arg(i); };
    auto earlier = std::make_shared<QVector<QStringList>>();
    Row row{QStringLiteral("settings"), QStringLiteral("sys.db")};
    const auto read = [](QSqlDatabase &check, int i) {
        return readRows(check, QStringLiteral("select value from config where name = ?"), {QLatin1String(settings[i].key)});
    };
    row.setup = [earlier, read](QSqlDatabase &check) {
        for (int i = 0; i < int(std::size(settings)); ++i)
            *earlier << read(check, i);
    };
    row.write = [value](Writer &writer) {
        for (int i = 0; i < int(std::size(settings)); ++i)
            writer(QLatin1String(settings[i].writeName), i, [&] { return settings[i].store(value(i)); });
    };
    row.verify = [earlier, read, value](QSqlDatabase &check, const Write &write) {
        const QStringList now = read(check, write.check);
        Outcome outcome;
        outcome.state = now == QStringList{value(write.check)} ? Outcome::Written
                        : now == earlier->at(write.check)      ? Outcome::Earlier
                                                               : Outcome::Neither;
        outcome.detail = QStringLiteral("%1 holds %2").arg(QLatin1String(settings[write.check].key), now.join(QStringLiteral(", ")));
        return outcome;
    };
    return row;
}

// --- An upload's progress and states

enum UploadCheck { Added, Interrupted, Running, Percent, ServerId, Submitted };

Row uploadRow(const QString &name, const QString &module, const QString &provider)
{
    struct State
    {
        int fileId = -1;
        int staleId = -1;
        QSet<qint64> loggedPercents;
        bool percentsRead = false;
    };
    auto state = std::make_shared<State>();
    const QString added = QStringLiteral("numbers-next.txt");
    const QString serverId = QStringLiteral("SRV-20261212-0001");
    Row row{name, QStringLiteral("user.db")};
    row.setup = [state, module, provider](QSqlDatabase &check) {
        // The file this pass uploads, queued; one that an ended process left uploading.
        for (const QString &file : {QStringLiteral("numbers.txt"), QStringLiteral("numbers-left.txt")}) {
            (void)KOVDataBase::addFileUpload(module, provider, User, file, QStringLiteral("/home/user/") + file,
                                             QStringLiteral("1"), QStringLiteral("0"), QString());
        }
        QSqlQuery query(check);
        query.exec(QStringLiteral("select file_id, file_name from FILE_UPLOAD"));
        while (query.next())
            (query.value(1).toString() == QLatin1String("numbers.txt") ? state->fileId : state->staleId) = query.value(0).toInt();
        query.finish();
        (void)KOVDataBase::updateFileUploadState(state->staleId, 1);
        query.exec(QStringLiteral("create table bench_upload_log(file_id, upload_state, percent, server_fid)"));
        query.exec(QStringLiteral("create trigger bench_upload_logged after update on FILE_UPLOAD begin insert into "
                                  "bench_upload_log values(new.file_id, new.upload_state, new.percent, new.server_fid); end"));
    };
    row.write = [state, module, provider, added, serverId](Writer &writer) {
        const int fileId = state->fileId;
        writer(QStringLiteral("KOVDataBase::addFileUpload"), Added, [&] {
            return KOVDataBase::addFileUpload(module, provider, User, added, QStringLiteral("/home/user/") + added,
                                              QStringLiteral("1"), QStringLiteral("0"), QString());
        });
        writer(QStringLiteral("KOVDataBase::updateFileUploadInterrupted"), Interrupted,
               [&] { return KOVDataBase::updateFileUploadInterrupted(module, provider, User); });
        writer(QStringLiteral("KOVDataBase::updateFileUploadState (Running)"), Running,
               [&] { return KOVDataBase::updateFileUploadState(fileId, 1, QString(), QString()); });
        // A pack accepted every 5 ms, each a percent of its own.
        constexpr int Packs = 100000;
        const qint64 first = writer.now();
        for (int sent = 1; writer.seriesGoesOn(); ++sent) {
            const qint64 wait = first + qint64(sent) * PercentEveryMs - writer.now();
            if (wait > 0)
                QThread::msleep(quint32(wait));
            const double percent = sent * 100.0 / Packs;
            writer(QStringLiteral("KOVDataBase::updateFileUploadPercent"), Percent, percent,
                   [&] { return KOVDataBase::updateFileUploadPercent(fileId, percent); });
        }
        writer(QStringLiteral("KOVDataBase::updateFileUploadSrvInfo"), ServerId,
               [&] { return KOVDataBase::updateFileUploadSrvInfo(fileId, serverId, QStringLiteral("2026-12-12 10:05:00")); });
        writer(QStringLiteral("KOVDataBase::updateFileUploadState (Submitted)"), Submitted,
               [&] { return KOVDataBase::updateFileUploadState(fileId, 3, QStringLiteral("提交成功"), QString()); });
    };
    row.verify = [state, added, serverId](QSqlDatabase &check, const Write &write) {
        const auto found = [&check](const QString &sql, const QVariantList &values) {
            const QStringList rows = readRows(check, sql, values);
            return rows.value(0);
        };
        const auto logged = [&](const QString &condition, const QVariant &value) {
            return found(QStringLiteral("select count(*) from bench_upload_log where file_id = ? and ") + condition,
                         {state->fileId, value})
                   != QLatin1String("0");
        };
        Outcome outcome;
        bool written = false;
        switch (write.check) {
        case Added: {
            const QString count = found(QStringLiteral("select count(*) from FILE_UPLOAD where file_name = ?"), {added});
            written = count == QLatin1String("1");
            outcome.detail = QStringLiteral("%1 rows of the file queued").arg(count);
            break;
        }
        case Interrupted: {
            const QString stale = found(QStringLiteral("select upload_state from FILE_UPLOAD where file_id = ?"), {state->staleId});
            written = stale == QLatin1String("2");
            outcome.detail = QStringLiteral("the file left uploading in state %1").arg(stale);
            break;
        }
        case Running:
            written = logged(QStringLiteral("upload_state = ?"), 1);
            outcome.detail = QStringLiteral("no state Running logged");
            break;
        case Percent:
            if (!state->percentsRead) {
                QSqlQuery query(check);
                query.exec(QStringLiteral("select percent from bench_upload_log where file_id = %1").arg(state->fileId));
                while (query.next())
                    state->loggedPercents.insert(qRound64(query.value(0).toDouble() * 1e6));
                state->percentsRead = true;
            }
            written = state->loggedPercents.contains(qRound64(write.value.toDouble() * 1e6));
            outcome.detail = QStringLiteral("percent %1 not logged").arg(write.value.toDouble());
            break;
        case ServerId:
            written = logged(QStringLiteral("server_fid = ?"), serverId);
            outcome.detail = QStringLiteral("no server file id logged");
            break;
        case Submitted:
            written = logged(QStringLiteral("upload_state = ?"), 3);
            outcome.detail = QStringLiteral("no state Submitted logged");
            break;
        }
        outcome.state = written ? Outcome::Written : Outcome::Earlier;
        return outcome;
    };
    return row;
}

// --- The anti-abuse store

// The anti-abuse service's list of tasks first to first + count - 1 (running ones: their state
// only), as its reply gives it, each with memo.
QMultiMap<QString, QString> woolTasks(int first, int count, bool finished, const QString &memo)
{
    static const char *const runningKeys[] = {"taskid", "pnumfiletype", "origfilename", "hmzs",      "feecount", "createtime",
                                              "state",  "statestr",     "duefee",       "settlefee", "giftfee",  "memo"};
    static const char *const finishedKeys[] = {"taskid",     "pnumfiletype", "origfilename", "hmzs",     "zcsl",      "ycsl",
                                               "wzsl",       "feecount",     "createtime",   "finishtime", "state",   "statestr",
                                               "duefee",     "settlefee",    "giftfee",      "memo",     "isdeliver", "delivertime"};
    QMultiMap<QString, QString> rows;
    for (int i = first + count - 1; i >= first; --i) {
        const QString id = QString::number(i);
        const auto add = [&](const char *key) {
            const QString name = QLatin1String(key);
            QString value = QStringLiteral("7");
            if (name == QLatin1String("taskid"))
                value = id;
            else if (name.endsWith(QLatin1String("time")))
                value = QStringLiteral("2026-12-12 10:00:00");
            else if (name == QLatin1String("origfilename"))
                value = QStringLiteral("numbers-%1.txt").arg(id);
            else if (name == QLatin1String("memo"))
                value = memo;
            else if (name == QLatin1String("state"))
                value = finished ? QStringLiteral("9") : QStringLiteral("2");
            else if (name == QLatin1String("isdeliver"))
                value = QStringLiteral("0");
            rows.insert(name, value);
        };
        if (finished) {
            for (const char *key : finishedKeys)
                add(key);
        } else {
            for (const char *key : runningKeys)
                add(key);
        }
    }
    return rows;
}

enum AbuseCheck { Dealing, Pruned, Merged };

Row abuseRow()
{
    constexpr int RunningFirst = 9000000;
    constexpr int FinishedFirst = 10000000;
    constexpr int Gone = FinishedTasks / 30;
    Row row{QStringLiteral("abuse"), QStringLiteral("user.db")};
    row.setup = [](QSqlDatabase &check) {
        // The pass before stored these, as they were.
        check.transaction();
        QSqlQuery query(check);
        query.prepare(QStringLiteral("insert into WOOL_CHECK_DEALING(TASKID, USERCODE, STATE, MEMO) values (?, ?, '1', 'pass 1')"));
        for (int i = RunningFirst; i < RunningFirst + RunningTasks; ++i) {
            query.addBindValue(QString::number(i));
            query.addBindValue(User);
            query.exec();
        }
        query.prepare(QStringLiteral("insert into WOOL_CHECK_FINISHED(TASKID, USERCODE, ORIGFILENAME, HMZS, STATE, MEMO, ISDELIVER) "
                                     "values (?, ?, ?, 100, '9', 'pass 1', '0')"));
        for (int i = FinishedFirst; i < FinishedFirst + FinishedTasks; ++i) {
            query.addBindValue(QString::number(i));
            query.addBindValue(User);
            query.addBindValue(QStringLiteral("numbers-%1.txt").arg(i));
            query.exec();
        }
        query.finish();
        check.commit();
    };
    row.write = [](Writer &writer) {
        const QMultiMap<QString, QString> running = woolTasks(RunningFirst + RunningTasks / 2, RunningTasks, false, QStringLiteral("pass 2"));
        writer(QStringLiteral("KOVDataBase::updateWoolCheckDealInfos"), Dealing,
               [&] { return KOVDataBase::updateWoolCheckDealInfos(running, User); });
        const QMultiMap<QString, QString> finished = woolTasks(FinishedFirst + Gone, FinishedTasks, true, QStringLiteral("pass 2"));
        writer(QStringLiteral("KOVDataBase::deleteWoolFinishExceptSrvIDs"), Pruned, [&] {
            return KOVDataBase::deleteWoolFinishExceptSrvIDs(User, finished.values(QStringLiteral("taskid")));
        });
        writer(QStringLiteral("KOVDataBase::updateWoolCheckFinishInfos"), Merged,
               [&] { return KOVDataBase::updateWoolCheckFinishInfos(finished, User); });
    };
    row.verify = [](QSqlDatabase &check, const Write &write) {
        const auto counts = [&check](const QString &sql) {
            QSqlQuery query(check);
            query.exec(sql);
            query.next();
            return std::make_pair(query.value(0).toLongLong(), query.value(1).toLongLong());
        };
        Outcome outcome;
        switch (write.check) {
        case Dealing: {
            const auto [earlier, written] = counts(QStringLiteral(
                "select sum(memo = 'pass 1' and state = '1'), sum(memo = 'pass 2' and state = '2') from WOOL_CHECK_DEALING"));
            outcome.state = written == RunningTasks && earlier == 0              ? Outcome::Written
                            : written == 0 && earlier == RunningTasks ? Outcome::Earlier
                                                                               : Outcome::Neither;
            outcome.detail = QStringLiteral("running: %1 of %2 as listed, %3 of %2 as before").arg(written).arg(RunningTasks).arg(earlier);
            break;
        }
        case Pruned: {
            const auto [left, all] = counts(
                QStringLiteral("select sum(cast(TASKID as integer) < %1), count(*) from WOOL_CHECK_FINISHED").arg(FinishedFirst + Gone));
            outcome.state = left == 0 ? Outcome::Written : left == Gone ? Outcome::Earlier : Outcome::Neither;
            outcome.detail = QStringLiteral("%1 of the %2 tasks no longer listed left, %3 in all").arg(left).arg(Gone).arg(all);
            break;
        }
        case Merged: {
            const auto [written, all] = counts(QStringLiteral("select sum(memo = 'pass 2'), count(*) from WOOL_CHECK_FINISHED"));
            outcome.state = written == FinishedTasks ? Outcome::Written : written == 0 ? Outcome::Earlier : Outcome::Neither;
            outcome.detail = QStringLiteral("%1 of %2 finished tasks as listed, %3 in all").arg(written).arg(FinishedTasks).arg(all);
            break;
        }
        }
        return outcome;
    };
    return row;
}

// --- The recommendation store

// A recommendation file of segments first to first + count - 1, each checked on day.
QString recommendationFile(const QString &path, int count, const QString &day)
{
    static const QString regions[] = {QStringLiteral("广东,深圳,518000"), QStringLiteral("北京,北京,100000"),
                                      QStringLiteral("内蒙古,呼和浩特,010000"), QStringLiteral("江苏,南京,210000"),
                                      QStringLiteral("黑龙江,齐齐哈尔,161000")};
    QStringList lines;
    lines.reserve(count);
    for (int segment = PlanFirst; segment < PlanFirst + count; ++segment) {
        lines << QStringLiteral("%1,%2,%3,%4,15,12,300,%5,%6")
                     .arg(segment)
                     .arg(regions[segment / 100 % 5])
                     .arg(segment % 97)
                     .arg(segment % 89)
                     .arg(segment % 83)
                     .arg(day);
    }
    GbkTestFile::write(path, lines, QStringLiteral("\r\n"));
    return path;
}

Row recRow()
{
    auto file = std::make_shared<QString>();
    Row row{QStringLiteral("rec"), QStringLiteral("user.db")};
    row.setup = [file](QSqlDatabase &) {
        const QString folder = QDir::currentPath();
        (void)KOVDataBase::updateSegRecInfo(recommendationFile(folder + QStringLiteral("/rec-earlier.csv"),
                                                               EarlierRecommendations, QStringLiteral("1")));
        *file = recommendationFile(folder + QStringLiteral("/rec.csv"), PlanSegments, QStringLiteral("2"));
    };
    row.write = [file](Writer &writer) {
        writer(QStringLiteral("KOVDataBase::updateSegRecInfo"), 0, [&] { return KOVDataBase::updateSegRecInfo(*file); });
    };
    row.verify = [](QSqlDatabase &check, const Write &) {
        QSqlQuery query(check);
        query.exec(QStringLiteral("select count(*), sum(check_day = '2'), sum(check_day = '1') from SEG_rec"));
        query.next();
        const qint64 all = query.value(0).toLongLong();
        const qint64 written = query.value(1).toLongLong();
        const qint64 earlier = query.value(2).toLongLong();
        Outcome outcome;
        outcome.state = all == PlanSegments && written == all               ? Outcome::Written
                        : all == EarlierRecommendations && earlier == all ? Outcome::Earlier
                                                                          : Outcome::Neither;
        outcome.detail = QStringLiteral("%1 segments: %2 of %3 written, %4 of %5 earlier")
                             .arg(all)
                             .arg(written)
                             .arg(PlanSegments)
                             .arg(earlier)
                             .arg(EarlierRecommendations);
        return outcome;
    };
    return row;
}

QVector<Row> rows()
{
    const auto sys = [](const QString &name, const QString &select, bool (*store)(const QMap<QString, QString> &), int count,
                        const QString &key, const QString &value, const QString &writeName) {
        return pairTableRow(name, select, store, numberedMap(key, value.arg(QStringLiteral("old %1")), count),
                            numberedMap(key, value.arg(QStringLiteral("new %1")), count), writeName);
    };
    return {packsRow(false),
            packsRow(true),
            tasksRow(),
            srvParamRow(),
            sys(QStringLiteral("text-ad"), QStringLiteral("select adurl, adtext from ad"), &KOVDataBase::updateTextAd, 20,
                QStringLiteral("http://ad.example.cn/text/%1.html"), QStringLiteral("广告文字 %1"), QStringLiteral("KOVDataBase::updateTextAd")),
            sys(QStringLiteral("page-ad"), QStringLiteral("select ad_id, ad_url from page_ad"), &KOVDataBase::updatePageAd, 10,
                QStringLiteral("ad_app%1"), QStringLiteral("http://ad.example.cn/page/%1.html"), QStringLiteral("KOVDataBase::updatePageAd")),
            pairTableRow(QStringLiteral("corp-prefix"), QStringLiteral("select corp, prefix from corp_prefix"),
                         &KOVDataBase::updateCorpPrefix, {}, carrierPrefixes(QStringLiteral(",192")),
                         QStringLiteral("KOVDataBase::updateCorpPrefix")),
            clientConfigRow(),
            configUrlsRow(),
            settingsRow(),
            // The quick check's client id is empty, not null, as its module sets it.
            uploadRow(QStringLiteral("upload-quick"), QStringLiteral("shkj"), QStringLiteral("")),
            uploadRow(QStringLiteral("upload-numcheck"), QStringLiteral("bzjc"), Provider),
            abuseRow(),
            recRow()};
}

// --- Running a row

struct Options
{
    QString row;
    QString hold;
    int holdFor = 10;
    int holdAfter = 0;
    bool readerOpen = false;
    int backupMb = 0;
};

QString besideText(const Options &options)
{
    QStringList beside;
    if (!options.hold.isEmpty()) {
        beside << QStringLiteral("another program holding %1 %2 from %3 ms")
                      .arg(options.hold == QLatin1String("write") ? QStringLiteral("the write lock") : QStringLiteral("a read"))
                      .arg(options.holdFor > 0 ? QStringLiteral("%1 s").arg(options.holdFor) : QStringLiteral("for good"))
                      .arg(options.holdAfter);
    }
    if (options.readerOpen)
        beside << QStringLiteral("another program reading with its statement left open from %1 ms").arg(options.holdAfter);
    if (options.backupMb > 0)
        beside << QStringLiteral("the client's backups of a user database of %1 MB").arg(options.backupMb);
    return beside.isEmpty() ? QStringLiteral("alone") : QStringLiteral("beside ") + beside.join(QStringLiteral(" and "));
}

// Empties the page cache of clean pages, so that the next copy of the grown database (written
// long before) reads it from the disk; false where this process may not. No sync first: it
// would hold every commit beside it for the whole machine's dirty pages.
bool dropPageCache()
{
    QFile drop(QStringLiteral("/proc/sys/vm/drop_caches"));
    return ::geteuid() == 0 && drop.open(QIODevice::WriteOnly) && drop.write("3\n") == 2;
}

QSqlDatabase openCheck(const QString &path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
    db.setDatabaseName(path);
    db.setPassword(QStringLiteral(KOV_DB_PASSWORD));
    db.open();
    return db;
}

// The client's backups beside the writes, one after another on a thread of their own.
struct Backups
{
    int done = 0;
    int dropped = 0;
    QStringList failures;
    // When each began (its page cache dropped) and how long it took.
    QVector<qint64> beganAt;
    QVector<qint64> ms;
    std::atomic<bool> firstEnded{false};
};

// The writes of a row told apart by what became of them.
struct Tally
{
    QString name;
    int count = 0;
    int stored = 0;
    int told = 0;           // not stored, said it failed, the earlier data whole
    int lostSaidStored = 0; // not stored, said it was
    int lostUntold = 0;     // not stored, said nothing
    int half = 0;           // the rows it replaces neither as written nor as before
    int storedSaidFailed = 0;
    qint64 longestMs = 0;
    QString firstMissing;

    void add(const Write &write, const Outcome &outcome)
    {
        ++count;
        longestMs = std::max(longestMs, write.ms);
        if (outcome.state == Outcome::Written) {
            ++stored;
            storedSaidFailed += write.report == Report::Failed;
            return;
        }
        if (outcome.state == Outcome::Neither)
            ++half;
        else if (write.report == Report::Failed)
            ++told;
        else if (write.report == Report::Stored)
            ++lostSaidStored;
        else
            ++lostUntold;
        if (firstMissing.isEmpty())
            firstMissing = QStringLiteral("the first at %1 ms, %2 ms long: %3").arg(write.startMs).arg(write.ms).arg(outcome.detail);
    }
    bool faulty() const { return lostSaidStored + lostUntold + half > 0; }
    QString text() const
    {
        QString line = QStringLiteral("%1 x%2: %3 stored").arg(name).arg(count).arg(stored);
        if (told)
            line += QStringLiteral(", %1 not stored and said failed").arg(told);
        if (lostSaidStored)
            line += QStringLiteral(", %1 NOT STORED AND SAID STORED").arg(lostSaidStored);
        if (lostUntold)
            line += QStringLiteral(", %1 NOT STORED WITHOUT A WORD").arg(lostUntold);
        if (half)
            line += QStringLiteral(", %1 LEFT HALF WRITTEN").arg(half);
        if (storedSaidFailed)
            line += QStringLiteral(" (%1 of them said failed)").arg(storedSaidFailed);
        line += QStringLiteral("; longest %1 ms").arg(longestMs);
        if (!firstMissing.isEmpty())
            line += QStringLiteral("; ") + firstMissing;
        return line;
    }
};

// The window's reads: each one's time, and how late its timer came.
struct WindowWaits
{
    QVector<qint64> reads;
    qint64 longestRead = 0;
    qint64 longestReadAt = 0;
    qint64 latest = 0;
    qint64 latestAt = 0;
    qint64 lastTick = -1;

    void tick(qint64 now, const std::function<void()> &read)
    {
        if (lastTick >= 0 && now - lastTick - WindowEveryMs > latest) {
            latest = now - lastTick - WindowEveryMs;
            latestAt = now;
        }
        lastTick = now;
        QElapsedTimer timer;
        timer.start();
        read();
        reads << timer.elapsed();
        if (reads.last() > longestRead) {
            longestRead = reads.last();
            longestReadAt = now;
        }
    }
    qint64 longest() const { return std::max(longestRead, latest); }
    QString text() const
    {
        const auto slow = std::count_if(reads.begin(), reads.end(), [](qint64 ms) { return ms >= WindowBoundMs; });
        return QStringLiteral("%1 reads every %2 ms, longest %3 ms (from %4 ms), %5 of 1 s or more, its timer late at most "
                              "%6 ms (at %7 ms)")
            .arg(reads.size())
            .arg(WindowEveryMs)
            .arg(longestRead)
            .arg(longestReadAt)
            .arg(slow)
            .arg(latest)
            .arg(latestAt);
    }
};

int runRow(const Options &options)
{
    QVector<Row> all = rows();
    const auto found = std::find_if(all.begin(), all.end(), [&](const Row &row) { return row.name == options.row; });
    Row row = *found;

    QTemporaryDir root;
    QDir().mkpath(root.path() + QStringLiteral("/tmp"));
    const QString userDb = options.backupMb > 0 ? GrownUserDatabase::madeOnce(options.backupMb) : QStringLiteral(KOV_TEMPLATE_USER_DB);
    if (userDb.isEmpty() || !GrownUserDatabase::openClient(root.path(), userDb, root.path() + QStringLiteral("/tmp"))) {
        std::printf("cannot open the databases\n");
        return 1;
    }
    const QString heldFile = row.file == QLatin1String("sys.db") ? DatabaseFiles::live(QStringLiteral("sys.db"))
                                                                 : DatabaseFiles::live(QStringLiteral("user.db"));
    const auto windowRead = row.file == QLatin1String("sys.db")
                                ? std::function<void()>([] { KOVDataBase::getExportDir(); })
                                : std::function<void()>([] { KOVDataBase::getWoolCachePath(QStringLiteral("10000001")); });
    {
        QSqlDatabase check = openCheck(heldFile);
        row.setup(check);
        check.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));

    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<AnotherProgram::Process> holder, openReader;
    qint64 heldAt = -1, openAt = -1;
    QString holderFirst;
    const auto startOthers = [&] {
        if (!options.hold.isEmpty())
            holder = std::make_unique<AnotherProgram::Process>(
                QStringList{QStringLiteral("hold"), heldFile, options.hold, QString::number(options.holdFor)});
        if (options.readerOpen)
            openReader = std::make_unique<AnotherProgram::Process>(QStringList{QStringLiteral("open-reader"), heldFile});
    };
    const auto noteOthers = [&] {
        if (holder && heldAt < 0 && holder->hasFirstLine()) {
            heldAt = clock.elapsed();
            holderFirst = holder->firstLine();
        }
        if (openReader && openAt < 0 && openReader->hasFirstLine())
            openAt = clock.elapsed();
    };
    if (options.holdAfter == 0) {
        startOthers();
        if (holder) {
            holderFirst = holder->firstLine();
            heldAt = clock.elapsed();
        }
        if (openReader) {
            openReader->firstLine();
            openAt = clock.elapsed();
        }
    }

    // How long an upload's progress goes on: beside a hold of some seconds until 2 s after it
    // has ended, beside a hold for good 70 s, else 10 s; and until the first backup has ended.
    const qint64 seriesMs = options.hold.isEmpty() ? 10000
                                                   : options.holdAfter + (options.holdFor > 0 ? options.holdFor * 1000 : 70000) + 2000;
    Backups backups;
    const auto seriesGoesOn = [&] {
        return clock.elapsed() < seriesMs || (options.backupMb > 0 && !backups.firstEnded.load());
    };
    Writer writer(clock, seriesGoesOn);

    // The writes begin once the first backup copies (or has ended, failed before its copy).
    QSemaphore copying;
    std::atomic<bool> copyBegan{false};
    const auto letWritesBegin = [&] {
        if (!copyBegan.exchange(true))
            copying.release();
    };
    std::atomic<bool> writesEnded{false};
    qint64 writesBeganAt = -1;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        if (options.backupMb > 0)
            copying.acquire();
        writesBeganAt = clock.elapsed();
        row.write(writer);
        writesEnded = true;
    }));
    std::unique_ptr<QThread> backing;
    if (options.backupMb > 0) {
        QStringList files;
        for (const QString &name : DatabaseFiles::names())
            files << DatabaseFiles::live(name);
        backing.reset(QThread::create([&, files] {
            do {
                backups.dropped += dropPageCache();
                const QString archive = root.path() + QStringLiteral("/backup-%1.bak").arg(backups.done + backups.failures.size());
                backups.beganAt << clock.elapsed();
                QElapsedTimer timer;
                timer.start();
                const BackupArchive::Result result = BackupArchive::write(archive, files, QStringLiteral(KOV_DB_PASSWORD), [&] {
                    letWritesBegin();
                    return false;
                });
                backups.ms << timer.elapsed();
                letWritesBegin();
                if (result.failure == BackupArchive::Failure::None)
                    ++backups.done;
                else
                    backups.failures << QStringLiteral("failure %1 at %2").arg(int(result.failure)).arg(result.where);
                QFile::remove(archive);
                backups.firstEnded = true;
            } while (!writesEnded.load());
        }));
        backing->start();
    }
    worker->start();

    // The window: a read of the file every 50 ms, its time and its timer's lateness noted.
    WindowWaits waits;
    qint64 stoppedAt = -1;
    QEventLoop loop;
    QTimer window;
    window.setTimerType(Qt::PreciseTimer);
    window.setInterval(WindowEveryMs);
    const auto done = [&] {
        return worker->isFinished() && (!backing || backing->isFinished())
               && (!holder || options.holdFor == 0 || holder->hasEnded());
    };
    QObject::connect(&window, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        waits.tick(now, windowRead);
        if (options.holdAfter > 0 && now >= options.holdAfter && !holder && !openReader && !worker->isFinished())
            startOthers();
        noteOthers();
        const qint64 began = heldAt >= 0 ? heldAt : openAt;
        const qint64 writing = writer.inProgressSince();
        if (began >= 0 && writing >= 0 && stoppedAt < 0 && now >= std::max(began, writing) + StopAfterMs) {
            worker->requestInterruption();
            stoppedAt = now;
        }
        if (done())
            loop.quit();
    });
    window.start();
    loop.exec();
    window.stop();
    worker->wait();
    if (backing)
        backing->wait();

    QString holding, reading;
    if (holder)
        holding = QStringLiteral("%1 from %2 ms, %3")
                      .arg(holderFirst)
                      .arg(heldAt)
                      .arg(options.holdFor == 0 ? holder->end() : holder->rest());
    else if (!options.hold.isEmpty())
        holding = QStringLiteral("the writes ended before the hold began");
    if (openReader)
        reading = QStringLiteral("from %1 ms, %2").arg(openAt).arg(openReader->end());
    else if (options.readerOpen)
        reading = QStringLiteral("the writes ended before the reader began");

    // What each write left in the file, read through a connection of its own.
    QVector<Tally> tallies;
    Tally total;
    {
        QSqlDatabase check = openCheck(heldFile);
        for (const Write &write : writer.writes()) {
            auto tally = std::find_if(tallies.begin(), tallies.end(), [&](const Tally &t) { return t.name == write.name; });
            if (tally == tallies.end())
                tally = tallies.insert(tallies.end(), Tally{write.name});
            const Outcome outcome = row.verify(check, write);
            tally->add(write, outcome);
            total.add(write, outcome);
        }
        check.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));

    std::printf("%s %s: writes %d, the first at %lld ms; the row %lld ms\n", qPrintable(row.name), qPrintable(besideText(options)),
                total.count, static_cast<long long>(writesBeganAt), static_cast<long long>(clock.elapsed()));
    QStringList failedWrites;
    for (const Tally &tally : qAsConst(tallies)) {
        std::printf("  %s\n", qPrintable(tally.text()));
        if (tally.faulty())
            failedWrites << tally.name;
    }
    std::printf("  window: %s\n", qPrintable(waits.text()));
    if (!holding.isEmpty())
        std::printf("  other program holding: %s\n", qPrintable(holding));
    if (!reading.isEmpty())
        std::printf("  other program reading with its statement open: %s\n", qPrintable(reading));
    if (stoppedAt >= 0)
        std::printf("  a write still ran %lld s after it began beside another program: asked to stop at %lld ms\n",
                    static_cast<long long>(StopAfterMs / 1000), static_cast<long long>(stoppedAt));
    if (backing) {
        QStringList times;
        for (int i = 0; i < backups.ms.size(); ++i)
            times << QStringLiteral("%1 from %2").arg(backups.ms.at(i)).arg(backups.beganAt.at(i));
        std::printf("  backups: %d done, %d failed%s%s (ms: %s); the page cache %s\n", backups.done, int(backups.failures.size()),
                    backups.failures.isEmpty() ? "" : ": ", qPrintable(backups.failures.join(QStringLiteral("; "))),
                    qPrintable(times.join(QStringLiteral(", "))),
                    backups.dropped == int(backups.ms.size()) ? "dropped before each"
                    : backups.dropped > 0                     ? "dropped before some"
                                                              : "not dropped (not root): the copies may have read it");
    }

    QStringList faults;
    if (total.lostSaidStored)
        faults << QStringLiteral("writes not stored and said stored: %1").arg(total.lostSaidStored);
    if (total.lostUntold)
        faults << QStringLiteral("writes not stored without a word: %1").arg(total.lostUntold);
    if (total.half)
        faults << QStringLiteral("writes that left their rows half written: %1").arg(total.half);
    if (waits.longest() >= WindowBoundMs)
        faults << QStringLiteral("the window waited %1 ms").arg(waits.longest());
    if (stoppedAt >= 0)
        faults << QStringLiteral("a write did not end within %1 s").arg(StopAfterMs / 1000);
    if (holder && holderFirst != QLatin1String("held"))
        faults << QStringLiteral("the other program did not hold the file");
    std::printf("  verdict: %s%s%s\n", faults.isEmpty() ? "passed" : "FAILED: ", qPrintable(faults.join(QStringLiteral("; "))),
                failedWrites.isEmpty() ? "" : qPrintable(QStringLiteral(" (%1)").arg(failedWrites.join(QStringLiteral(", ")))));
    std::printf("= %-15s %-70s writes %5d: stored %5d, failed and said so %4d, lost and said stored %5d, lost untold %4d, "
                "half %d | longest write %6lld ms | window %6lld ms, timer late %6lld ms | %s\n",
                qPrintable(row.name), qPrintable(besideText(options)), total.count, total.stored, total.told,
                total.lostSaidStored, total.lostUntold, total.half, static_cast<long long>(total.longestMs),
                static_cast<long long>(waits.longestRead), static_cast<long long>(waits.latest), faults.isEmpty() ? "passed" : "FAILED");
    return faults.isEmpty() ? 0 : 1;
}

// Every row, or those named, with each hold in turn, each in a process of its own.
int runAll(const QStringList &arguments)
{
    QStringList names;
    QStringList forwarded;
    QString hold;
    QString holdFor;
    bool readerOpen = false;
    bool verbose = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString argument = arguments.at(i);
        if (argument == QLatin1String("--hold"))
            hold = arguments.value(++i);
        else if (argument == QLatin1String("--hold-for"))
            holdFor = arguments.value(++i);
        else if (argument == QLatin1String("--reader-open"))
            readerOpen = true;
        else if (argument == QLatin1String("--verbose"))
            verbose = true;
        else if (argument == QLatin1String("--hold-after") || argument == QLatin1String("--backup"))
            forwarded << argument << arguments.value(++i);
        else
            names << argument;
    }
    if (names.isEmpty()) {
        for (const Row &row : rows())
            names << row.name;
    }
    QVector<QStringList> holds;
    const bool everyHold = hold.isEmpty() && holdFor.isEmpty() && !readerOpen;
    if (everyHold)
        holds << QStringList();
    if (!readerOpen || !hold.isEmpty()) {
        const QStringList kinds = hold.isEmpty() ? QStringList{QStringLiteral("write"), QStringLiteral("read")} : QStringList{hold};
        const QStringList times = holdFor.isEmpty() ? QStringList{QStringLiteral("10"), QStringLiteral("30"), QStringLiteral("70"),
                                                                  QStringLiteral("0")}
                                                    : QStringList{holdFor};
        for (const QString &kind : kinds) {
            for (const QString &time : times)
                holds << QStringList{QStringLiteral("--hold"), kind, QStringLiteral("--hold-for"), time};
        }
    }
    if (readerOpen || everyHold)
        holds << QStringList{QStringLiteral("--reader-open")};
    bool failed = false;
    for (const QString &name : qAsConst(names)) {
        for (const QStringList &beside : qAsConst(holds)) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), QStringList{name} + beside + forwarded);
            child.waitForFinished(-1);
            const QString output = QString::fromUtf8(child.readAll());
            const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            const auto summary = std::find_if(lines.crbegin(), lines.crend(), [](const QString &line) { return line.startsWith(QLatin1Char('=')); });
            if (verbose)
                std::printf("%s", qPrintable(output));
            else if (summary != lines.crend())
                std::printf("%s\n", qPrintable(*summary));
            if (summary == lines.crend())
                std::printf("= %s %s: no summary, status %d\n", qPrintable(name), qPrintable(beside.join(QLatin1Char(' '))), child.exitCode());
            std::fflush(stdout);
            failed = failed || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0;
        }
    }
    return failed ? 1 : 0;
}

void usage(std::FILE *out)
{
    QStringList names;
    for (const Row &row : rows())
        names << row.name;
    std::fprintf(out,
                 "usage: bench_database_HeldWrites <row> [--hold write|read] [--hold-for s] [--hold-after ms] "
                 "[--reader-open] [--backup MB]\n"
                 "       bench_database_HeldWrites --all [<row>...] [--hold write|read] [--hold-for s] [--hold-after ms] "
                 "[--reader-open] [--backup MB] [--verbose]\n"
                 "rows: %s\n",
                 qPrintable(names.join(QStringLiteral(", "))));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The stores' debug lines (one a task of a merge) would drown the figures.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    const QStringList arguments = app.arguments().mid(1);
    const int other = AnotherProgram::run(arguments, QStringLiteral(KOV_DB_PASSWORD));
    if (other >= 0)
        return other;
    SqlCipherDriver::registerAsQSqlite();
    if (arguments.value(0) == QLatin1String("--all"))
        return runAll(arguments.mid(1));

    Options options;
    options.row = arguments.value(0);
    bool known = false;
    for (const Row &row : rows())
        known = known || row.name == options.row;
    for (int i = 1; known && i < arguments.size(); ++i) {
        const QString argument = arguments.at(i);
        bool number = true;
        if (argument == QLatin1String("--hold"))
            options.hold = arguments.value(++i);
        else if (argument == QLatin1String("--hold-for"))
            options.holdFor = arguments.value(++i).toInt(&number);
        else if (argument == QLatin1String("--hold-after"))
            options.holdAfter = arguments.value(++i).toInt(&number);
        else if (argument == QLatin1String("--reader-open"))
            options.readerOpen = true;
        else if (argument == QLatin1String("--backup"))
            options.backupMb = arguments.value(++i).toInt(&number);
        else
            known = false;
        known = known && number && (options.hold.isEmpty() || options.hold == QLatin1String("write") || options.hold == QLatin1String("read"))
                && options.holdFor >= 0 && options.holdAfter >= 0 && options.backupMb >= 0;
    }
    if (!known) {
        const bool help = arguments.value(0) == QLatin1String("--help") || arguments.value(0) == QLatin1String("-h");
        usage(help ? stdout : stderr);
        return help ? 0 : 2;
    }
    return runRow(options);
}
