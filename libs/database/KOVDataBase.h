#pragma once

#include "kovdatabase_global.h"

#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QThread;

// The only access to the three database files (system, segment and user database).
//
// Every operation is static and runs on the process's one connection, which
// createConnection() opens. Operations may be called from any thread: each runs whole under
// one process-wide lock, but for the syncs' merges and the finished lists, which go a part at a
// time (each part under the lock, other threads' operations between the parts). Every writer
// tells whether it stored what it was given: those that return int 0 when it was stored and -1
// when it was not, those that return bool true when it was; a writer stores all it was given
// or nothing, but for the merges and prunes, whose parts stored stay (the next merge completes
// them). Where another program holds a file, a writer tries again for a minute of refusals at
// most (the window's thread for 5 s) and then fails. Readers return empty values when nothing
// could be read.
class KOVDATABASE_EXPORT KOVDataBase
{
public:
    KOVDataBase();

    // --- Connection and product constants
    // Why createConnection() returned false: the database file ("sys.db", "mseg.db" or
    // "user.db"; empty when the connection itself did not open) and what is wrong with it.
    struct ConnectionFailure
    {
        enum Cause {
            None,
            NoConnection, // the driver or the in-memory database did not open
            Missing,
            Damaged,      // damaged, another password, or not this program's database
            InUse,        // another program holds it locked
            NoRoom,       // no room on the disk of its folder (where)
            CannotWrite,  // its folder or itself (where) cannot be written: a read-only mount, no permission
            DiskFault,    // its disk failed otherwise (where: the file)
        };
        QString file;
        Cause cause = None;
        // The absolute path of the folder or file that NoRoom, CannotWrite and DiskFault name.
        QString where;
    };

    // Opens the connection: an in-memory main database with "mseg.db" and "sys.db" (current
    // directory) and userDir + "/user.db" attached as num, sys and user, all with password.
    // Creates the in-memory tables and the missing user tables. False when a file is missing,
    // cannot be opened with the password, lacks its required table or cannot take the missing
    // tables; failure, when given, then says which file and why: as SQLite's result tells, and
    // where that cannot tell (a file it could not open, an I/O error, no result) as the file
    // system shows the file and its folder.
    static bool createConnection(QString password, QString userDir,
                                 ConnectionFailure *failure = nullptr);
    // Runs work while no operation runs and lets none start until it returns, so that files
    // of the databases read by work hold committed state only. work must not wait for an
    // operation of another thread. Any thread; blocks as long as work does. Returns its result.
    static bool runExclusive(const std::function<bool()> &work);
    // Marks thread as one the window waits for (a worker asked to end, which the window then
    // waits for), or takes the mark back; marks are counted. Meanwhile its waits for the database
    // count as the window's: a write in parts in the background hands the database over after
    // its step in progress, not after its part. Any thread.
    static void setWaitedFor(QThread *thread, bool waitedFor);
    // The window waits for thread (a worker it asked to end, or whose result it needs) until it
    // ends or deadline passes, the thread marked meanwhile. Returns whether it ended.
    static bool waitFor(QThread *thread, QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    static QString getProductName();
    static QString getAppVersion();
    static QString getAppVersion2();

    // --- Upload queue (user.FILE_UPLOAD)
    // One queue per module id ("bzjc", "shkj", "wool"), client id and user code. Row-map keys:
    // fileid, filename, filepath, filetype, tasktype, memo, uploadstate, rtnmsg, rtndetail,
    // percent, srvfid, srvrtime, isverify, optstatus, tftime.
    [[nodiscard]] static int addFileUpload(const QString &moduleId, const QString &clientId,
                             const QString &userCode, const QString &fileName,
                             const QString &filePath, const QString &fileType,
                             const QString &taskType, const QString &memo);
    static QMultiMap<QString, QString> getAllUpload(const QString &moduleId,
                                                    const QString &clientId,
                                                    const QString &userCode);
    [[nodiscard]] static int updateFileUploadState(int fileId, int state, const QString &message,
                                     const QString &detail);
    [[nodiscard]] static int updateFileUploadState(int fileId, int state);
    [[nodiscard]] static int updateFileUploadSrvInfo(int fileId, const QString &serverFileId,
                                       const QString &serverTime);
    [[nodiscard]] static int updateFileUploadPercent(int fileId, double percent);
    // The service's answer to the submitted file of fileId, all or nothing: its task id and time
    // and the row's state, message and detail, taken only by that row while it still holds
    // filePath in an attempt (state 1 or 2); not by a row the user deleted, nor by another
    // that took its id since. Returns 1 when the row took it, 0 when no such row is left, -1
    // when it could not be stored.
    [[nodiscard]] static int updateFileUploadAnswer(int fileId, const QString &filePath, int state,
                                                    const QString &message, const QString &detail,
                                                    const QString &serverFileId, const QString &serverTime);
    [[nodiscard]] static int deleteFileByFileID(int fileId);
    [[nodiscard]] static int clearFileUpload(const QString &moduleId, const QString &clientId,
                               const QString &userCode);
    // Marks the queue's uploaded rows (state 3) whose server id is not listed with
    // OPT_STATUS -1; every uploaded row when the list is empty.
    [[nodiscard]] static int updateFileUploadOutdateDataBySrvIDs(const QString &moduleId,
                                                   const QString &clientId,
                                                   const QString &userCode,
                                                   const QStringList &serverIds);
    // Puts back the queue's rows left in state 1 (uploading) by a process that ended during
    // their attempt: to 3 (uploaded) when the service's file id is stored, else to 2 (to be
    // uploaded again). An upload pass calls it before it reads the queue; passes of one queue
    // never overlap. Returns the number of rows put back, -1 when nothing could be stored.
    [[nodiscard]] static int updateFileUploadInterrupted(const QString &moduleId, const QString &clientId,
                                           const QString &userCode);
    // Holds back the module's rows left in state 1 (uploading) by a process that ended during
    // their attempt, of every client id and user, when what the service answered them cannot be
    // known: they take state and message, an empty detail. fileNames gets their files' names.
    // Returns the number of rows held, -1 when nothing could be stored.
    [[nodiscard]] static int holdFileUploadsInAttempt(const QString &moduleId, int state, const QString &message,
                                                      QStringList *fileNames);

    // --- Number-check batches (user.BZJC_CHECK_DEALING, user.BZJC_CHECK_FINISHED)
    // The merges take the service's list as a row map and write only what changed, a part at a
    // time. The running merge makes the client id's running batches the listed ones and drops
    // the client's "bzjc" upload-queue row of each listed batch; the finished merge leaves a
    // batch that has a cached result file untouched.
    [[nodiscard]] static int updateBzjcCheckDealInfos(const QMultiMap<QString, QString> &rows,
                                        const QString &userCode, const QString &clientId);
    [[nodiscard]] static int updateBzjcCheckFinishInfos(const QMultiMap<QString, QString> &rows,
                                          const QString &userCode, const QString &clientId);
    // Deletes the client's and user's finished batches not listed; all of them when empty.
    [[nodiscard]] static int deleteBzjcFinishExceptSrvIDs(const QString &clientId, const QString &userCode,
                                            const QStringList &batchIds);
    static QMultiMap<QString, QString> getBzjcCheckDealingInfos(const QString &userCode,
                                                                const QString &clientId);
    // Empty isDeliver: all finished batches; otherwise those with that download mark.
    static QMultiMap<QString, QString> getBzjcCheckFinishInfos(const QString &userCode,
                                                               const QString &clientId,
                                                               const QString &isDeliver);
    static int getBzjcToDown(const QString &userCode, const QString &clientId);
    // A batch is its provider's: the rows are keyed by client id and batch id.
    static QString getBzjcCachePath(const QString &clientId, const QString &batchId);
    // Stores the cached result file and marks the batch downloaded.
    [[nodiscard]] static int updateBzjcCachePath(const QString &clientId, const QString &batchId, const QString &path);
    [[nodiscard]] static int delBzjcByID(const QString &clientId, const QString &batchId);

    // --- Anti-abuse tasks (user.WOOL_CHECK_DEALING, user.WOOL_CHECK_FINISHED)
    // The merges take the service's list as a row map, write only what changed, a part at a
    // time, and one time-stamped debug line per row they write (none for a task as stored).
    // The running merge makes the running tasks (of every user) the listed ones and drops the
    // user's "wool" upload-queue row of each listed task; the finished merge leaves a task that
    // has a cached result file untouched.
    [[nodiscard]] static int updateWoolCheckDealInfos(const QMultiMap<QString, QString> &rows,
                                        const QString &userCode);
    static QMultiMap<QString, QString> getWoolCheckDealingInfos(const QString &userCode);
    // Deletes the user's finished tasks not listed; all of them when the list is empty.
    [[nodiscard]] static int deleteWoolFinishExceptSrvIDs(const QString &userCode, const QStringList &taskIds);
    [[nodiscard]] static int updateWoolCheckFinishInfos(const QMultiMap<QString, QString> &rows,
                                          const QString &userCode);
    // Empty mark: all finished tasks; otherwise those with that download mark.
    static QMultiMap<QString, QString> getWoolCheckFinishInfos(const QString &userCode,
                                                               const QString &mark);
    static QString getWoolCachePath(const QString &taskId);
    // Stores the cached result file and marks the task downloaded.
    [[nodiscard]] static int updateWoolCachePath(const QString &taskId, const QString &path);
    [[nodiscard]] static int delWoolByID(const QString &taskId);
    // Counts all of the user's finished tasks, downloaded or not.
    static int getWoolToDown(const QString &userCode);

    // --- Quick-check records, older table (user.SHKJ_CHECK)
    // Like ShkjDB's records without memo and deletion mark (keys as there, without "memo").
    // The merge leaves a record that has a cached result file untouched and replaces any
    // other listed record; delShkjByID removes the row.
    [[nodiscard]] static int updateShkjCheckInfos(const QMultiMap<QString, QString> &rows,
                                    const QString &userCode);
    static QMultiMap<QString, QString> getShkjCheckInfos(const QString &userCode);
    static QMultiMap<QString, QString> getShkjCheckInfos(const QString &userCode,
                                                         const QString &dealStatus);
    static QString getShkjCachePath(const QString &ltfId);
    [[nodiscard]] static int updateShkjCachePath(const QString &ltfId, const QString &path);
    [[nodiscard]] static int delShkjByID(const QString &ltfId);
    // The user's records waiting for download (status '2').
    static int getShkjToDown(const QString &userCode);

    // --- Self-selected tasks, earlier layouts (user.SHKJ_ZXSH_TASK_SERVER and the old
    // columns of user.SHKJ_ZXSH_TASK); on the tables createConnection() makes, their
    // statements fail and they read or write nothing.
    // Replaces the user's rows with the server's list (row map).
    [[nodiscard]] static int updateZxshTaskInfos(const QMultiMap<QString, QString> &rows,
                                   const QString &userCode);
    static QMultiMap<QString, QString> getShkjZxshTasksByUser(const QString &userCode);
    [[nodiscard]] static int addShkjZxshTask(const QString &ssid, const QString &userCode,
                               const QString &province, const QString &city,
                               const QString &insertTime, const QString &updateDays,
                               const QString &isp, const QString &seg, int needNum);
    // Empty dealStatus: all of the user's tasks.
    static QMultiMap<QString, QString> getShkjZxshTasks(const QString &userCode,
                                                        const QString &dealStatus);

    // --- Segment database (num.MSEG, num.CITY, num.config)
    // Installs a base segment file (GBK; seg,province,city,areacode a line) as the whole
    // segment table, rebuilds the per-city totals and records version: all three take the
    // installed ones' places together, or nothing changes. Only lines whose first field is a 7-digit segment count.
    // A file that cannot be opened, is larger than 64 MiB, holds no such line or more other
    // lines than such lines (blank lines aside) changes nothing, and so does a file of fewer
    // than half as many segments as the table holds; a segment listed twice keeps its last
    // line. True when the file was installed. The file is read before the database is locked.
    // Blocking: run it on a worker thread.
    [[nodiscard]] static bool updateBaseSegInfo(const QString &version, const QString &path);
    // The version of the installed segment data; "" when none is recorded.
    static QString getSegVersion();
    // Merges a three-field base file and a six-field figure file (seg,total,s1..s4) into
    // "mseg2.db", a copy of "mseg.db" made once in the current directory.
    [[nodiscard]] static bool updateSegInfo(const QString &version, const QString &basePath,
                              const QString &dynamicPath);

    // --- Regions and segment lookups
    // Carrier codes are "CMCC", "CUTC" and "CTCC", compared exactly; segments beginning with
    // 1349 belong to "CTCC", never to "CMCC".
    static int getSegCount();
    static QStringList getSegAreaCodes();
    // Always two lists: [0] the city of every num.CITY row, [1] its province (province
    // descending; a city with two area codes appears twice).
    static QList<QStringList> getRegionInfo();
    static QString getAreaCodeByCityName(const QString &city);
    // [province, city, areacode], or empty when the segment is unknown.
    static QStringList getCityBySegment(const QString &segment);
    // Segments of a city in ascending order: all, lowest..highest inclusive, or one carrier's
    // (none for another code).
    static QStringList getSegmentByCityAll(const QString &city);
    static QStringList getSegmentByCityAndRange(const QString &city, const QString &lowest,
                                                const QString &highest);
    static QStringList getSegmentByCityAndCorp(const QString &city, const QString &carrier);
    // Segment -> province (city) for every given segment that num.MSEG knows; an empty name
    // reads "未知地区". Uses the in-memory table tmp_number.
    static QMap<QString, QString> groupSegmentIntoProvince(const QStringList &segments);
    static QMap<QString, QString> groupSegmentIntoCity(const QStringList &segments);
    // "prefix,count;" for every leading-digit group of more than 500 segments, or "" when
    // those groups cover less than 70 % of the list.
    static QString getSegmentsGroupCount(const QList<QVariant> &segments, int prefixLength);

    // --- Dynamic segment figures (in-memory SEG_DYNAMIC, SEG_DYNAMIC_UPDATE_LOG)
    // A figure row reads "seg,s1,s2,s3,s4,sample_index,recommend_index,check_day," with
    // "0," for missing figures and "-1," for a missing check day.
    // Loads an area's figure file (GBK, eight fields a line) and logs checkDate for areaCode.
    // A segment listed twice keeps its last line; an unreadable or empty file, or one larger
    // than 64 MiB, changes nothing and logs nothing. The file is read before the database is locked.
    [[nodiscard]] static bool updateDynamicSegInfo(const QString &checkDate, const QString &areaCode,
                                     const QString &path);
    // Stores one segment's eight figures (fewer are ignored); date is not used, nothing logged.
    [[nodiscard]] static bool updateDynamicSegInfo(const QString &date, const QStringList &values);
    // The date logged for an area in this process, "" when it was not loaded.
    static QString getCitySegLastCheckDate(const QString &areaCode);
    static QStringList getSegmentDynamicByCityAll(const QString &city);
    static QStringList getSegmentDynamicByCityAndRange(const QString &city, const QString &lowest,
                                                       const QString &highest);
    // None for a carrier code other than the three.
    static QStringList getSegmentDynamicByCityAndCorp(const QString &city, const QString &carrier);
    // Segments with figures younger than maxAge days; another code restricts no carrier.
    static QStringList getSegmentDynamic(const QString &city, const QString &carrier, int maxAge);

    // --- Segment recommendations (SEG_rec)
    // Replaces all recommendations with a recommendation file (GBK, eleven fields a line): the
    // new list takes the old one's place at once, or the old one stays; an unreadable or empty
    // file, or one larger than 64 MiB, keeps the old rows.
    [[nodiscard]] static bool updateSegRecInfo(const QString &path);
    // Row maps of at most ten random rows, keys "seg", "province", "city", "zipcode", "shi",
    // "kong", "ting", "guan", "sample_index", "rec_index", "check_day".
    static QMultiMap<QString, QString> getSegRecInfos();
    static QMultiMap<QString, QString> getSegRecInfosByProvince(const QString &province);
    static QMultiMap<QString, QString> getSegRecInfosByCity(const QString &city);
    static QStringList getRecSegs();

    // --- Configuration settings (sys.config, one row per key)
    // Getters return "" without a row. Setters replace every row of their key by one row, or
    // change nothing when that cannot be stored and return false.
    static QString getImportDir();
    [[nodiscard]] static bool updateImportDir(const QString &value);
    static QString getExportDir();
    [[nodiscard]] static bool updateExportDir(const QString &value);
    static QString getRiddleUrl();
    [[nodiscard]] static bool updateRiddleUrl(const QString &value);
    static QString getWebsiteTitle();
    [[nodiscard]] static bool updateWebsiteTitle(const QString &value);
    static QString getWebsiteUrl();
    [[nodiscard]] static bool updateWebsiteUrl(const QString &value);
    static QString getHelpmeUrl();
    [[nodiscard]] static bool updateHelpmeUrl(const QString &value);
    static QString getLocalBannerBottomAd();
    [[nodiscard]] static bool updateBannerBottomAd(const QString &value);
    static QString getLocalBannerTopAd();
    [[nodiscard]] static bool updateBannerTopAd(const QString &value);
    static QString getLocalBannerAd();
    [[nodiscard]] static bool updateBannerAd(const QString &value);
    // "tessaly" or "" mean the first number-check provider, anything else the second.
    static QString getDefaultNumchkCorp();
    [[nodiscard]] static bool updateDefaultNumchkCorp(const QString &value);
    static QString getAppHash();
    [[nodiscard]] static bool updateAppHash(const QString &value);
    static QString getSSOPayUrl();
    [[nodiscard]] static bool updateSSOPayUrl(const QString &value);
    static QString getSSOAccountUrl();
    [[nodiscard]] static bool updateSSOAccountUrl(const QString &value);
    static QString getSSORegUrl();
    [[nodiscard]] static bool updateSSORegUrl(const QString &value);
    // Read-only settings that the delivered sys.db brings.
    static QString getAppName();
    static QString getAuthCodeSyspara();
    static QString getAuthCodeUrl();
    static QString getAuthCodeSrvtime();
    static QString getAuthCodeSeg();
    static QString getDataConfigUrl();
    static QString getAppConfigUrl();
    static QString getAuthCodeEncrpt();
    // Host of the sign-on and account service.
    static QString getSSOHost();
    // Host of the workbench and real-number service.
    static QString getVornHost();
    static QString getUpdateAppName();
    static QString getResourceName();
    static QString getQssName();
    static QString getSplashImageName();
    static QString getSplashTextColor();
    static QString getLocalCachePath();
    // The folder of "user.db", as the connection attached it; "" without a connection.
    static QString getUserFolder();
    // Number-count limits: the stored text when it is ASCII digits only (leading zeros kept),
    // else "500000", "1000", "100000" and "10000000" respectively.
    static QString getJSJCpnumMaxSize();
    static QString getJSJCpnumMinSize();
    static QString getJSJCmonthMaxNumFree();
    static QString getJSJCmonthMaxNumPay();

    // --- Login history (user.USER_LOGON, one row per user code)
    // Replaces the user's row; the user becomes the newest. A remembered password is stored
    // sealed (never readable in the database file); an empty one stays empty.
    [[nodiscard]] static int updateLoginInfo(const QString &userCode, const QString &password,
                               const QString &isAuto, const QString &isRemember,
                               const QString &lastLoginTime);
    // Row map, keys "usercode", "password" (as typed; "" when it cannot be unsealed),
    // "isauto", "isremember", "lastlogintime"; values(key) lists the newest sign-in first.
    static QMultiMap<QString, QString> getDefaultLoginInfo();

    // --- Server-supplied configuration tables
    // Whole-table replacements, one row per map entry in key order: link -> text, page id ->
    // URL, carrier code -> prefix list text (stored unchanged).
    [[nodiscard]] static bool updateTextAd(const QMap<QString, QString> &ads);
    [[nodiscard]] static bool updatePageAd(const QMap<QString, QString> &ads);
    [[nodiscard]] static bool updateCorpPrefix(const QMap<QString, QString> &prefixes);
    // Client id -> [name, notice_url, host, port] (a shorter list reads empty items), after
    // the row "default" with the given default host and port.
    [[nodiscard]] static bool updateClientConfig(const QMap<QString, QStringList> &configs,
                                   const QString &defaultHost, const QString &defaultPort);
    // Replaces the service id's group; entries with an empty name or value are not stored.
    [[nodiscard]] static bool updateSrvParam(const QString &serviceId, const QMap<QString, QString> &params);
    [[nodiscard]] static bool updateConfigUrls(const QStringList &urls);
    // Map readers: a later row of a key replaces an earlier one.
    static QMap<QString, QString> getLocalTextAds();
    static QMap<QString, QString> getLocalPageAds();
    static QString getZxshUrl();
    // The stored prefix list texts, unchanged; "" when none is stored.
    static QString getCMCC();
    static QString getCUTC();
    static QString getCTCC();
    static QMap<QString, QString> getSrvParam(const QString &serviceId);
    static QMap<QString, QStringList> getLocalClientConfigs();
    // Host and port of the client configuration "default"; "" before the first refresh.
    static QString getClientDefaultHost();
    static QString getClientDefaultPort();
    static QStringList getConfigServerUrls();

    // --- Number rules, rule sets and build history
    // System rule sets (sys) have ids 1 to 10000; user rule sets live in the user database.
    static QMap<int, QString> getAllRuleNames();
    static QMap<int, QString> getSysSolutions();
    static QMap<int, QString> getUserSolutions();
    static QList<int> getRuleIdBySysSlnID(int slnId);
    static QList<int> getRuleIdByUserSlnID(int slnId);
    // Regexes of the rules named by decimal ids; other texts name no rule.
    static QStringList getRuleContensByRuleIDs(const QStringList &ruleIds);
    static QStringList getRulesBySysSlnID(int slnId);
    static QStringList getRulesByUserSlnID(int slnId);
    // Stores the rule set with its rules, or nothing: false when it could not be stored.
    [[nodiscard]] static bool addUserSolution(const QString &name, const QStringList &ruleIds);
    [[nodiscard]] static bool delUserSolution(int slnId);
    // Keeps at most 20 builds: a new one replaces the oldest.
    [[nodiscard]] static bool addBuildSolution(const QString &buildDate, const QString &region, int total,
                                 const QString &segments, const QString &ruleIds);
    // Newest first, each [build_date, region, total, build_id, segments, rule_ids].
    static QList<QStringList> getAllBuildHistory();
    [[nodiscard]] static bool delUserBuildSolution(int buildId);
    [[nodiscard]] static bool delAllUserBuildSolution();
};
